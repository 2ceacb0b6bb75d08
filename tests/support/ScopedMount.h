#pragma once

#include <string>

namespace pelto::test {

// A file system mounted on a folder by the test and unmounted again when the object goes.
// Mounting needs root (or CAP_SYS_ADMIN); Mounted() says whether it worked, so that a test
// can skip with a clear message otherwise.
class ScopedMount {
  public:
    // A folder's content made visible at Target (a bind mount): the medium is complete the
    // moment it appears.
    static ScopedMount Bind(const std::string& Source, const std::string& Target);
    // A fresh tmpfs of SizeBytes at Target; with Entries, it holds at most so many files and
    // folders (its root included).
    static ScopedMount Tmpfs(const std::string& Target, long long SizeBytes, long long Entries = 0);

    ScopedMount(ScopedMount&& Other) noexcept;
    ~ScopedMount();
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;
    ScopedMount& operator=(ScopedMount&&) = delete;

    bool Mounted() const { return FMounted; }
    // Unmounts now; false when it failed.
    bool Unmount();

  private:
    ScopedMount(std::string Target, bool Mounted) : FTarget(std::move(Target)), FMounted(Mounted) {}

    std::string FTarget;
    bool FMounted = false;
};

} // namespace pelto::test

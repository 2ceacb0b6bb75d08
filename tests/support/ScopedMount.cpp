/*
 * Mounts a folder or a tmpfs with mount(2) and ties the unmount to an object. A failed mount still
 * yields an object, one that unmounts nothing.
 */
#include "tests/support/ScopedMount.h"

#include <sys/mount.h>
#include <utility>

namespace pelto::test {

ScopedMount ScopedMount::Bind(const std::string& Source, const std::string& Target) {
    return {Target, ::mount(Source.c_str(), Target.c_str(), nullptr, MS_BIND, nullptr) == 0};
}

ScopedMount ScopedMount::Tmpfs(const std::string& Target, long long SizeBytes, long long Entries) {
    std::string options = "size=" + std::to_string(SizeBytes) + ",mode=0755";
    if (Entries > 0)
        options += ",nr_inodes=" + std::to_string(Entries);
    return {Target, ::mount("pelto-test", Target.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                            options.c_str()) == 0};
}

ScopedMount::ScopedMount(ScopedMount&& Other) noexcept
    : FTarget(std::move(Other.FTarget)), FMounted(std::exchange(Other.FMounted, false)) {}

ScopedMount::~ScopedMount() {
    // MNT_DETACH works even while files are still open there, unlike the plain umount in
    // Unmount(), which then fails with EBUSY and leaves the mount to this destructor.
    if (FMounted)
        ::umount2(FTarget.c_str(), MNT_DETACH);
}

bool ScopedMount::Unmount() {
    if (!FMounted)
        return true;
    FMounted = ::umount2(FTarget.c_str(), 0) != 0;
    return !FMounted;
}

} // namespace pelto::test

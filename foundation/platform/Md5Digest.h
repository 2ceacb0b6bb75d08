#pragma once

#include <cstddef>
#include <memory>

namespace pelto::platform {

// An MD5 digest (RFC 1321) taken piece by piece with the system's cryptography: libcrypto,
// loaded with the first digest, on Linux; BCrypt on Windows. One thread at a time.
class TMd5Digest {
  public:
    static constexpr size_t Size = 16;

    TMd5Digest();
    ~TMd5Digest();
    TMd5Digest(const TMd5Digest&) = delete;
    TMd5Digest& operator=(const TMd5Digest&) = delete;

    // False when the system offers no MD5 (libcrypto missing); nothing else works then.
    bool Ready() const { return FState != nullptr; }
    bool Update(const void* Data, size_t Length);
    // The digest of everything given to Update; false on failure. Once only.
    bool Finish(unsigned char (&Digest)[Size]);

  private:
    struct TState;
    struct TFree {
        void operator()(TState* State) const;
    };
    std::unique_ptr<TState, TFree> FState;
};

} // namespace pelto::platform

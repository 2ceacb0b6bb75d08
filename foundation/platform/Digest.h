#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace pelto::platform {

enum class TDigestKind {
    Md5,    // RFC 1321: what the vendor's lists and the device comparisons use
    Sha256, // FIPS 180-4: what the history records of each file
};

// A digest taken piece by piece with the system's cryptography: libcrypto, loaded with the
// first digest, on Linux; BCrypt on Windows. One thread at a time.
class TDigest {
  public:
    explicit TDigest(TDigestKind Kind);
    ~TDigest();
    TDigest(const TDigest&) = delete;
    TDigest& operator=(const TDigest&) = delete;

    // False when the system offers no such digest (libcrypto missing); nothing works then.
    bool Ready() const { return FState != nullptr; }
    bool Update(const void* Data, size_t Length);
    // The digest's bytes of everything given to Update; empty on failure. Once only.
    std::string Finish();

  private:
    struct TState;
    struct TFree {
        void operator()(TState* State) const;
    };
    std::unique_ptr<TState, TFree> FState;
};

} // namespace pelto::platform

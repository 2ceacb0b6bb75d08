#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <string>

namespace pelto {

// MD5 of data handed over piece by piece, as it passes (a copy computes it while it reads).
class TMd5Digest {
  public:
    TMd5Digest();
    ~TMd5Digest();
    TMd5Digest(const TMd5Digest&) = delete;
    TMd5Digest& operator=(const TMd5Digest&) = delete;

    void Update(const char* Data, size_t Length);
    // 32 upper-case hex digits of everything handed over; empty when the digest could not be
    // computed (no libcrypto), which matches no other digest.
    std::string Final();

  private:
    struct TState;
    std::unique_ptr<TState> FState;
};

// MD5 of the stream from its current position to its end, 32 upper-case hex digits;
// empty on failure.
std::string HashStreamMD5(std::istream& Stream);
// MD5 of a whole file; empty when it cannot be read.
std::string HashFileMD5(const std::string& FileName);
// 0 when both digests are equal ignoring case (two unreadable files compare equal). Regular
// files of different sizes differ without being read.
int CompareFilesByHash(const std::string& FileName1, const std::string& FileName2);

} // namespace pelto

#pragma once

#include <istream>
#include <string>

// SHA-256 through the same system cryptography as MD5 (Md5.cpp, platform/Digest.h).
namespace pelto {

// SHA-256 of the stream from its current position to its end, 64 lower-case hex digits (as
// sha256sum writes them); empty on failure.
std::string HashStreamSHA256(std::istream& Stream);
// SHA-256 of a whole regular file; empty when it cannot be read.
std::string HashFileSHA256(const std::string& FileName);

} // namespace pelto

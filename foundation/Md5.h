#pragma once

#include <istream>
#include <string>

namespace pelto {

// MD5 of the stream from its current position to its end, 32 upper-case hex digits;
// empty on failure.
std::string HashStreamMD5(std::istream& Stream);
// MD5 of a whole file; empty when it cannot be read.
std::string HashFileMD5(const std::string& FileName);
// 0 when both digests are equal ignoring case (two unreadable files compare equal). Regular
// files of different sizes differ without being read.
int CompareFilesByHash(const std::string& FileName1, const std::string& FileName2);

} // namespace pelto

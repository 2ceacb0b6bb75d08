#pragma once

#include <string>
#include <string_view>

namespace pelto {

// Whether Name has the form of a FlarmNet file on a device: eight digits, not all zero,
// then ".fln" in any letter case.
bool IsFlarmNetFileName(std::string_view Name);

// The latest FlarmNet file named by a FlarmNet download page: the 12 characters after its
// first "<a href=\"". Empty when the page holds no link; also empty, and logged, when those
// characters are not a FlarmNet file name. Any thread.
std::string FlarmFileFromPage(const std::string& Page);

} // namespace pelto

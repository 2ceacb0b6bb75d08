#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace pelto {

// Paths travel through the program as UTF-8 text. The file system's own path type reads a
// plain string in the system's narrow encoding, which is not UTF-8 everywhere: every path
// handed to std::filesystem or to a stream is made here, and every one read back is
// turned into text here.
std::filesystem::path PathFromUtf8(std::string_view Utf8);
std::string Utf8FromPath(const std::filesystem::path& Path);

} // namespace pelto

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelto::platform {

// Appends Text to the file at Path, made when missing. When the file holds something and
// Text would take it past MaxSize bytes, it first becomes OlderPath (one generation is
// kept), unless another process has rotated it since it was opened. Silent on failure.
// The caller keeps writers of one process apart.
void AppendToLogFile(const std::string& Path, std::string_view Text, uint64_t MaxSize,
                     const std::string& OlderPath);

} // namespace pelto::platform

#pragma once

#include <string>
#include <string_view>

namespace pelto::platform {

// Gives FileName the content Content without ever leaving it truncated: the content goes
// into a new file beside it, which then replaces the old one in one rename. Throws
// std::system_error when the new file cannot be created (missing folder, no access).
// Answers false when writing or replacing fails; FileName is then as it was.
bool ReplaceFileContents(const std::string& FileName, std::string_view Content);

} // namespace pelto::platform

#pragma once

#include <string>
#include <string_view>

namespace pelto::platform {

// Gives FileName the content Content without ever leaving it truncated: the content goes
// into a new file beside it, which then replaces the old one in one rename. The file keeps
// the permission bits of the regular file it replaces; otherwise (none, or a link in its
// place, which is replaced and never followed) it is readable by its owner alone. Throws
// std::system_error when the new file cannot be created (missing folder, no access).
// Answers false when writing or replacing fails; FileName is then as it was.
bool ReplaceFileContents(const std::string& FileName, std::string_view Content);

} // namespace pelto::platform

#pragma once

#include <string>
#include <vector>

namespace pelto::platform {

// One command line from Words (the program first), written by the rules by which a
// Windows program's start-up code splits it again (CommandLineToArgvW's): a word with a
// blank or a quote, or an empty one, is quoted; a quote inside it is escaped, and the
// backslashes before a quote are doubled, others left as they are. No word reaches another:
// whatever a word holds, the program receives it whole.
std::string WindowsCommandLine(const std::vector<std::string>& Words);

} // namespace pelto::platform

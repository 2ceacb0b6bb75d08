#pragma once

#include <string>
#include <string_view>

namespace pelto {

enum TLogCategory : int { lcConThrd = 0, lcUsbWait = 1 };

// "ConThrd", "UsbWait", or empty for any other number.
std::string GetLogCategoryName(TLogCategory Category);

// "<time stamp>: <Text>". Never fails the caller. Every line is made printable
// (PrintableText) before it reaches the file or the debugger output.
void WriteLog(std::string_view Text);
// "<time stamp>: [<category>] <Text>".
void WriteLog(TLogCategory Category, std::string_view Text);

// Appends Line, made printable, + CR LF to FileName in the Logs folder, only when that
// folder exists.
void WriteLogFile(std::string_view FileName, std::string_view Line);

} // namespace pelto

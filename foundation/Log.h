#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelto {

// A line longer than this (in bytes, time stamp included) is cut and marked as cut: one
// text of a server must not make a line of megabytes.
inline constexpr size_t MaxLogLineSize = 4096;
// A log file that would grow beyond this is first renamed with OlderLogSuffix, replacing
// the older one; so the logs never take more than twice this.
inline constexpr size_t MaxLogFileSize = size_t{4} * 1024 * 1024;
inline constexpr const char* OlderLogSuffix = ".1";

enum TLogCategory : int { lcConThrd = 0, lcUsbWait = 1 };

// "ConThrd", "UsbWait", or empty for any other number.
std::string GetLogCategoryName(TLogCategory Category);

// "<time stamp>: <Text>". Never fails the caller. Every line is made printable and bounded
// (PrintableText, MaxLogLineSize) before it reaches the file or the debugger output.
void WriteLog(std::string_view Text);
// "<time stamp>: [<category>] <Text>".
void WriteLog(TLogCategory Category, std::string_view Text);

// Appends Line, made printable and bounded, + CR LF to FileName in the Logs folder, only
// when that folder exists.
void WriteLogFile(std::string_view FileName, std::string_view Line);

} // namespace pelto

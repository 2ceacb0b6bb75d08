#pragma once

#include <cstddef>
#include <exception>
#include <string>

namespace pelto::gui {

// What the crash reporter records of an exception that escaped: its type, demangled
// ("std::runtime_error", "int"), and its message ("unknown error" when it carries none).
struct TErrorReport {
    std::string Type;
    std::string Message;
};

TErrorReport DescribeException(std::exception_ptr Error);

// <state folder>/Logs/Error.log
std::string ErrorLogFileName();

// Error.log never grows beyond this; the oldest reports make room for new ones.
inline constexpr std::size_t MaxErrorLogSize = 100000;

enum TErrorLogResult {
    elWritten, // the report is the file's last line
    elRepeat,  // a report of the same type and message is in the file already; not written
    elFailed,  // the file could not be read or written; it is left as it was
};

// Appends one line "<time stamp>: [<type>] <message>" (made printable, the message cut to
// a sane length) to FileName, whose folder must exist: like the diagnostic log, crash
// reports reach the disk only while the Logs folder is there. A repeat of a report already
// in the file is not written again, so that an error raised over and over does not push
// every other report out. The file is replaced in one rename and holds at most MaxSize
// bytes, whole lines only. Never throws.
TErrorLogResult AppendErrorReport(const std::string& FileName, const TErrorReport& Report,
                                  std::size_t MaxSize = MaxErrorLogSize);

} // namespace pelto::gui

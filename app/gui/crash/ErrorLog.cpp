/*
 * Turns an exception into a type name and a message, and keeps a log of such reports without
 * repeats and within a size limit. DescribeException fills the TErrorReport; AppendErrorReport
 * reads the old file back, compares the new line with those in it, drops the oldest lines until
 * the rest fits, and replaces the file as a whole. Nothing is remembered between calls: the file
 * itself tells what was reported before.
 */
#include "app/gui/crash/ErrorLog.h"

#include "foundation/AppFolder.h"
#include "foundation/FileUtils.h"
#include "foundation/PrintableText.h"
#include "foundation/SmallFile.h"
#include "foundation/platform/LocalTime.h"
#include "settings/platform/ReplaceFile.h"

#include <ctime>
#include <cxxabi.h>
#include <deque>
#include <memory>
#include <string_view>
#include <typeinfo>

namespace pelto::gui {
namespace {

// A message longer than this is cut: every report must fit the file many times over.
constexpr std::size_t MaxMessageSize = 2000;

std::string Demangled(const std::type_info* Type) {
    if (!Type)
        return "unknown type";
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(Type->name(), nullptr, nullptr, &status), std::free);
    // The demangler allocates its result with malloc, hence std::free above. When it fails, the
    // mangled name is still better than none.
    return status == 0 && name ? std::string(name.get()) : std::string(Type->name());
}

std::string TimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    platform::LocalCalendar(now, local);
    char buffer[32];
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(buffer, n);
}

// What tells two reports apart: the line without its time stamp. The stamp holds no ": ".
std::string_view ReportKey(std::string_view Line) {
    // "10:20:30: [int] unknown error" gives "[int] unknown error": the colons within the time have
    // no space after them. A line without a separator has an empty key, which no new report can
    // equal.
    const std::size_t separator = Line.find(": ");
    return separator == std::string_view::npos ? std::string_view() : Line.substr(separator + 2);
}

std::deque<std::string> SplitLines(const std::string& Text) {
    std::deque<std::string> lines;
    std::size_t start = 0;
    while (start < Text.size()) {
        std::size_t end = Text.find('\n', start);
        if (end == std::string::npos)
            end = Text.size();
        std::string line = Text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(std::move(line));
        // Steps over the newline. After a last line without one, start lands past the end and the
        // loop stops.
        start = end + 1;
    }
    return lines;
}

} // namespace

TErrorReport DescribeException(std::exception_ptr Error) {
    TErrorReport report{"unknown type", "unknown error"};
    if (!Error)
        return report;
    // An exception_ptr can only be looked into by throwing it again. typeid on the caught
    // reference yields the type really thrown, not std::exception.
    try {
        std::rethrow_exception(Error);
    } catch (const std::exception& e) {
        report.Type = Demangled(&typeid(e));
        report.Message = e.what();
    } catch (...) {
        report.Type = Demangled(abi::__cxa_current_exception_type());
    }
    return report;
}

std::string ErrorLogFileName() {
    return GetLogFolder() + "/Error.log";
}

TErrorLogResult AppendErrorReport(const std::string& FileName, const TErrorReport& Report,
                                  std::size_t MaxSize) {
    try {
        std::string old;
        // A file that outgrew MaxSize, up to four times it, is still read and gets trimmed below.
        switch (ReadSmallFile(FileName, MaxSize * 4, old)) {
        case sfRead:
        case sfMissing:
            break;
        case sfTooLarge:
            old.clear(); // not ours any more: start over rather than never write again
            break;
        default:
            return elFailed;
        }
        // The message is cut before the comparison, so two that differ only past MaxMessageSize
        // count as repeats.
        const std::string line =
            TimeStamp() + ": " +
            PrintableText("[" + Report.Type + "] " + Report.Message.substr(0, MaxMessageSize));
        std::deque<std::string> lines = SplitLines(old);
        for (const std::string& existing : lines)
            if (ReportKey(existing) == ReportKey(line))
                return elRepeat;
        lines.push_back(line);

        // The 2 is the "\r\n" written after each line. With a MaxSize of 100, three lines of 38
        // count as 120; dropping the first leaves 80.
        std::size_t size = 0;
        for (const std::string& l : lines)
            size += l.size() + 2;
        while (size > MaxSize && !lines.empty()) {
            size -= lines.front().size() + 2;
            lines.pop_front();
        }
        if (lines.empty() || lines.back() != line)
            return elFailed; // MaxSize too small for a single report

        std::string text;
        text.reserve(size);
        for (const std::string& l : lines)
            text += l + "\r\n";
        // A new file of a name of its own: nothing planted beside the log is written through.
        return platform::ReplaceFileContents(FileName, text) ? elWritten : elFailed;
    } catch (...) {
        return elFailed;
    }
}

} // namespace pelto::gui

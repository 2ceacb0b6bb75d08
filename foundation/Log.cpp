#include "foundation/Log.h"

#include "foundation/AppFolder.h"
#include "foundation/PrintableText.h"
#include "foundation/platform/DebugOutput.h"

#include <cerrno>
#include <clocale>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <locale.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace pelto {
namespace {

// The user's regional time format: short date, a blank, long time.
std::string TimeStamp() {
    static const locale_t userLocale = [] {
        locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
        return loc ? loc : newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[128];
    size_t n = userLocale ? strftime_l(buffer, sizeof buffer, "%x %X", &local, userLocale)
                          : std::strftime(buffer, sizeof buffer, "%x %X", &local);
    return std::string(buffer, n);
}

// Whether the file open as Fd is still the one named Path: another process may have
// rotated it since it was opened.
bool StillNamed(int Fd, const std::string& Path) {
    struct stat open {
    }, named{};
    return ::fstat(Fd, &open) == 0 && ::stat(Path.c_str(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

bool WriteAll(int Fd, std::string_view Data) {
    while (!Data.empty()) {
        const ssize_t written = ::write(Fd, Data.data(), Data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        Data.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

void AppendLine(std::string_view FileName, std::string_view Line) {
    // One lock for the whole process, so that concurrent writers never lose a line.
    static std::mutex appendLock;
    try {
        const std::string folder = GetLogFolder();
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return;
        const std::string path = folder + "/" + std::string(FileName);
        std::string text(Line);
        text += "\r\n";
        std::lock_guard lock(appendLock);
        int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        struct stat file {};
        if (::fstat(fd, &file) == 0 && file.st_size > 0 &&
            static_cast<uint64_t>(file.st_size) + text.size() > MaxLogFileSize &&
            StillNamed(fd, path)) {
            // The older file makes room: one generation is kept.
            ::close(fd);
            ::rename(path.c_str(), (path + OlderLogSuffix).c_str());
            fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0)
                return;
        }
        WriteAll(fd, text);
        ::close(fd);
    } catch (...) {
        // Logging never fails the caller.
    }
}

// Made printable and cut to MaxLogLineSize bytes, on a character boundary, with a mark that
// tells how long it was. Only the head of a huge text is looked at.
std::string BoundedLine(std::string_view Line) {
    if (Line.size() <= MaxLogLineSize)
        return PrintableText(Line);
    // A character cut at the end of the head turns into dots, which all lie past the bound.
    std::string line = PrintableText(Line.substr(0, MaxLogLineSize + 4));
    size_t end = MaxLogLineSize;
    while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80)
        --end;
    line.resize(end);
    line += " [cut: " + std::to_string(Line.size()) + " bytes in all]";
    return line;
}

// Messages carry texts of servers and devices: neither the terminal nor the file may
// see their control characters, nor a line without bound.
void EmitLine(std::string_view Line) {
    const std::string line = BoundedLine(Line);
    platform::DebugOutput(line);
    AppendLine("main.log", line);
}

} // namespace

std::string GetLogCategoryName(TLogCategory Category) {
    switch (Category) {
    case lcConThrd:
        return "ConThrd";
    case lcUsbWait:
        return "UsbWait";
    }
    return {};
}

void WriteLog(std::string_view Text) {
    std::string line = TimeStamp();
    line += ": ";
    line += Text;
    EmitLine(line);
}

void WriteLog(TLogCategory Category, std::string_view Text) {
    std::string line = TimeStamp();
    line += ": [";
    line += GetLogCategoryName(Category);
    line += "] ";
    line += Text;
    EmitLine(line);
}

void WriteLogFile(std::string_view FileName, std::string_view Line) {
    try {
        AppendLine(FileName, BoundedLine(Line));
    } catch (...) {
        // Logging never fails the caller.
    }
}

} // namespace pelto

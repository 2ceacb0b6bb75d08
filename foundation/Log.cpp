#include "foundation/Log.h"

#include "foundation/AppFolder.h"
#include "foundation/PrintableText.h"
#include "foundation/platform/DebugOutput.h"

#include <clocale>
#include <cstdio>
#include <ctime>
#include <locale.h>
#include <mutex>
#include <sys/stat.h>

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

void AppendLine(std::string_view FileName, std::string_view Line) {
    // One lock for the whole process, so that concurrent writers never lose a line.
    static std::mutex appendLock;
    try {
        const std::string folder = GetLogFolder();
        struct stat st {};
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return;
        const std::string path = folder + "/" + std::string(FileName);
        std::lock_guard lock(appendLock);
        std::FILE* file = std::fopen(path.c_str(), "ab");
        if (!file)
            return;
        std::fwrite(Line.data(), 1, Line.size(), file);
        std::fwrite("\r\n", 1, 2, file);
        std::fclose(file);
    } catch (...) {
        // Logging never fails the caller.
    }
}

// Messages carry texts of servers and devices: neither the terminal nor the file may
// see their control characters.
void EmitLine(std::string_view Line) {
    const std::string line = PrintableText(Line);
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
        AppendLine(FileName, PrintableText(Line));
    } catch (...) {
        // Logging never fails the caller.
    }
}

} // namespace pelto

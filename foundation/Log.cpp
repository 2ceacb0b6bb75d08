#include "foundation/Log.h"

#include "foundation/AppFolder.h"
#include "foundation/FileUtils.h"
#include "foundation/PrintableText.h"
#include "foundation/platform/DebugOutput.h"
#include "foundation/platform/File.h"
#include "foundation/platform/FileSystem.h"
#include "foundation/platform/LocalTime.h"

#include <cstdint>
#include <mutex>
#include <optional>

namespace pelto {
namespace {

// Whether the file whose stamp is Open is still the one named Path: another process may
// have rotated it since it was opened.
bool StillNamed(const platform::TFileStamp& Open, const std::string& Path) {
    const std::optional<platform::TFileStamp> named = platform::FileStampAt(Path);
    return named && named->Volume == Open.Volume && named->Identity == Open.Identity;
}

// Appends Text to the file at Path, made when missing. When the file holds something and
// Text would take it past MaxLogFileSize, it first becomes the older generation (one is
// kept), unless another process has rotated it since it was opened. Silent on failure.
void AppendToFile(const std::string& Path, std::string_view Text) {
    platform::TFile file;
    if (!file.Open(Path, platform::TFileAccess::Append))
        return;
    const std::optional<platform::TFileStamp> stamp = file.Stamp();
    if (stamp && stamp->Size > 0 &&
        static_cast<uint64_t>(stamp->Size) + Text.size() > MaxLogFileSize &&
        StillNamed(*stamp, Path)) {
        file.Close();
        // One that cannot be renamed grows on: there is no other place to say so.
        (void)platform::RenameFile(Path, Path + OlderLogSuffix);
        if (!file.Open(Path, platform::TFileAccess::Append))
            return;
    }
    file.Write(Text.data(), Text.size());
}

void AppendLine(std::string_view FileName, std::string_view Line) {
    // One lock for the whole process, so that concurrent writers never lose a line.
    static std::mutex appendLock;
    try {
        const std::string folder = GetLogFolder();
        if (!DirectoryExists(folder))
            return;
        const std::string path = folder + "/" + std::string(FileName);
        std::string text(Line);
        text += "\r\n";
        std::lock_guard lock(appendLock);
        AppendToFile(path, text);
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
    std::string line = platform::LocalTimeStamp();
    line += ": ";
    line += Text;
    EmitLine(line);
}

void WriteLog(TLogCategory Category, std::string_view Text) {
    std::string line = platform::LocalTimeStamp();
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

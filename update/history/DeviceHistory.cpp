#include "update/history/DeviceHistory.h"

#include "foundation/AppFolder.h"
#include "foundation/FileUtils.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/SmallFile.h"
#include "foundation/platform/DurableFile.h"
#include "foundation/platform/File.h"
#include "foundation/platform/FileSystem.h"

#include <algorithm>
#include <mutex>
#include <sstream>

namespace pelto {
namespace {

constexpr size_t HistoryFileMax = 1 << 20;
constexpr std::string_view HistorySuffix = ".txt";

// The update threads of several kinds of one device end at their own times.
std::mutex& HistoryLock() {
    static std::mutex lock;
    return lock;
}

std::string HistoryFolder() {
    return GetStateFolder() + "/History";
}

std::vector<std::string> LinesOf(const std::string& Text) {
    std::vector<std::string> lines;
    std::istringstream in(Text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

bool WriteWhole(const std::string& FileName, const std::string& Text) {
    const std::string temporary = FileName + ".new";
    platform::TFile file;
    if (!file.Open(temporary, platform::TFileAccess::Truncate))
        return false;
    const bool written = file.Write(Text.data(), Text.size()) == Text.size() && file.Sync();
    file.Close();
    if (!written || !platform::ReplaceFileDurably(temporary, FileName)) {
        platform::RemoveFile(temporary);
        return false;
    }
    return true;
}

std::string HistoryText(const TDeviceHistory& History) {
    std::string text = "place\t" + FieldText(History.Place) + "\n";
    for (const TUpdateRecord& record : History.Records)
        text += RecordText(record);
    return text;
}

} // namespace

std::string HistoryFilePath(const std::string& Key) {
    return HistoryFolder() + "/" + Key + std::string(HistorySuffix);
}

TDeviceHistory ReadHistory(const std::string& Key) {
    TDeviceHistory history{Key, {}, {}};
    std::string text;
    if (ReadSmallFile(HistoryFilePath(Key), HistoryFileMax, text) != sfRead)
        return history;
    const std::vector<std::string> lines = LinesOf(text);
    size_t next = 0;
    if (!lines.empty() && lines[0].starts_with("place\t")) {
        history.Place = FieldValue(lines[0].substr(6));
        next = 1;
    }
    while (std::optional<TUpdateRecord> record = ReadRecord(lines, next))
        history.Records.push_back(std::move(*record));
    return history;
}

bool AppendToHistory(const std::string& Key, const std::string& Place,
                     const TUpdateRecord& Record) {
    std::lock_guard guard(HistoryLock());
    TDeviceHistory history = ReadHistory(Key);
    history.Place = Place;
    history.Records.push_back(Record);
    if (history.Records.size() > HistoryLength)
        history.Records.erase(history.Records.begin(),
                              history.Records.end() - static_cast<ptrdiff_t>(HistoryLength));
    if (!ForceDirectories(HistoryFolder()) ||
        !WriteWhole(HistoryFilePath(Key), HistoryText(history))) {
        WriteLog(
            Format("The history of %s could not be written to %s", Place, HistoryFilePath(Key)));
        return false;
    }
    return true;
}

std::vector<TDeviceHistory> ReadAllHistories() {
    std::vector<std::string> names;
    std::vector<TDeviceHistory> histories;
    if (!platform::EntryNames(HistoryFolder(), names))
        return histories;
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (name.size() <= HistorySuffix.size() || !name.ends_with(HistorySuffix))
            continue;
        TDeviceHistory history = ReadHistory(name.substr(0, name.size() - HistorySuffix.size()));
        if (!history.Records.empty())
            histories.push_back(std::move(history));
    }
    return histories;
}

std::optional<TUpdateRecord> LastRecordAt(const std::string& Place) {
    std::optional<TUpdateRecord> last;
    for (const TDeviceHistory& history : ReadAllHistories())
        if (history.Place == Place && (!last || last->Time <= history.Records.back().Time))
            last = history.Records.back();
    return last;
}

} // namespace pelto

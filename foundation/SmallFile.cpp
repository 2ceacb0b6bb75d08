/*
 * Reads a whole file into a string in two steps: ReadSmallFile opens it, turns each open outcome
 * into a result code and refuses a file already measured as too large; ReadAll then collects the
 * bytes piece by piece up to the end.
 */
#include "foundation/SmallFile.h"

#include "foundation/platform/ReadOnlyFile.h"

namespace pelto {
namespace {

TSmallFileResult ReadAll(platform::TReadOnlyFile& File, size_t MaxSize, std::string& Content) {
    char buffer[16 * 1024];
    for (;;) {
        const int64_t got = File.Read(buffer, sizeof buffer);
        if (got < 0)
            return sfUnreadable;
        if (got == 0)
            return sfRead;
        Content.append(buffer, static_cast<size_t>(got));
        // The file may have grown since it was measured.
        if (Content.size() > MaxSize)
            return sfTooLarge;
    }
}

} // namespace

TSmallFileResult ReadSmallFile(const std::string& FileName, size_t MaxSize, std::string& Content) {
    Content.clear();
    platform::TReadOnlyFile file;
    switch (file.Open(FileName)) {
    case platform::TOpenResult::Opened:
        break;
    case platform::TOpenResult::Missing:
        return sfMissing;
    case platform::TOpenResult::NotRegular:
        return sfNotRegular;
    case platform::TOpenResult::Unreadable:
        return sfUnreadable;
    }
    // A file of exactly MaxSize bytes passes; a larger one is refused before anything is read.
    if (file.Size() > MaxSize)
        return sfTooLarge;
    const TSmallFileResult result = ReadAll(file, MaxSize, Content);
    // A failure midway leaves the earlier pieces in Content.
    if (result != sfRead)
        Content.clear();
    return result;
}

} // namespace pelto

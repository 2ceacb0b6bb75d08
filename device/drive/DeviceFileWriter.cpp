#include "device/drive/DeviceFileWriter.h"

#include "foundation/FileUtils.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/platform/DurableFile.h"
#include "foundation/platform/File.h"
#include "foundation/platform/FileHold.h"
#include "foundation/platform/FileSystem.h"

#include <filesystem>
#include <thread>

namespace pelto {
namespace {

constexpr int HoldAttempts = 16;

// Windows names its folders with either separator ("E:\Radar\x"), and a drive's root keeps
// its own ("E:\", as "E:" is the drive's current folder); elsewhere a backslash is part of a
// name.
constexpr bool WindowsPaths = std::filesystem::path::preferred_separator != '/';

std::string FolderOf(const std::string& FileName) {
    const size_t slash = FileName.find_last_of(WindowsPaths ? "/\\" : "/");
    if (WindowsPaths && slash != std::string::npos && slash > 0 && FileName[slash - 1] == ':')
        return FileName.substr(0, slash + 1);
    return slash == std::string::npos ? std::string(".") : FileName.substr(0, slash);
}

// Only a file of ours: a link or a folder under that name is left alone.
void RemoveQuietly(const std::string& FileName) {
    if (IsPlainFile(FileName))
        platform::RemoveFile(FileName);
}

bool Exists(const std::string& Path) {
    return platform::EntryAt(Path, false).Kind != platform::TEntryKind::Missing;
}

TFailure WriteFailure(const std::string& Text) {
    WriteLog(Text);
    return Fail(EFailure::DeviceWrite, Text);
}

// Makes the temporary file and takes the hold on it. Made first on its own, so that a card
// without room says so; a sweep of another writer may remove it before the hold is taken,
// and the hold then makes it anew.
TStatus MakeHeld(const std::string& Temporary, platform::TFileHold& Hold) {
    platform::TFile made;
    if (!made.Open(Temporary, platform::TFileAccess::CreateNew)) {
        const std::string text = Format("Cannot make %s: %s", Temporary, made.ErrorText());
        WriteLog(text);
        return Fail(made.OutOfSpace() ? EFailure::DeviceFull : EFailure::DeviceWrite, text);
    }
    if (!made.Close()) {
        RemoveQuietly(Temporary);
        return WriteFailure(Format("Cannot make %s: %s", Temporary, made.ErrorText()));
    }
    // A sweep holds each file it looks at for a moment, so the hold is asked for again.
    for (int attempt = 0; attempt < HoldAttempts; ++attempt) {
        if (Hold.TryTake(Temporary))
            return {};
        std::this_thread::yield();
    }
    // Not removed: another writer may have made the name anew meanwhile, and holds it. A
    // file of ours that nobody holds goes with the next sweep.
    return WriteFailure(Format("Cannot hold %s; not written", Temporary));
}

} // namespace

void RemovePartialFiles(const std::string& Folder) {
    for (const std::string& file : ListFiles(Folder, std::string("*") + PartialFileSuffix)) {
        // A write in progress holds its file; the hold also refuses a link or a folder.
        platform::TFileHold hold;
        if (IsPlainFile(file) && hold.TryTake(file))
            RemoveQuietly(file);
    }
}

TStatus WriteDeviceFile(const std::string& Destination,
                        const std::function<TStatus(const std::string& Temporary)>& Copy) {
    RemovePartialFiles(FolderOf(Destination));
    const std::string temporary = Destination + PartialFileSuffix;
    // A link (or anything else) under the temporary name would be written through.
    if (Exists(temporary))
        return WriteFailure(Format("%s is in the way; not written", temporary));
    platform::TFileHold hold;
    if (TStatus made = MakeHeld(temporary, hold); !made)
        return made;
    if (TStatus copied = Copy(temporary); !copied) {
        RemoveQuietly(temporary);
        return copied;
    }
    if (!platform::FlushFileToMedium(temporary)) {
        RemoveQuietly(temporary);
        return WriteFailure(Format("Flush (%s) failed", temporary));
    }
    if (!platform::ReplaceFileDurably(temporary, Destination)) {
        RemoveQuietly(temporary);
        return WriteFailure(Format("Rename (%s) to (%s) failed", temporary, Destination));
    }
    return {};
}

} // namespace pelto

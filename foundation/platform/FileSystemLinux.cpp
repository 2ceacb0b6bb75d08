/*
 * Answers each file-system question with fresh POSIX calls and keeps nothing between them.
 * Failures end up in the return value: a Missing entry, false, or, from OthersMayRead, true.
 */
#include "foundation/platform/FileSystem.h"

#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelto::platform {

TEntryInfo EntryAt(const std::string& Path, bool FollowLink) {
    struct stat st {};
    // lstat describes a link itself, so S_ISLNK below can match only without FollowLink. A link
    // whose target is gone is Missing when followed and a Link when not.
    if (Path.empty() || (FollowLink ? ::stat(Path.c_str(), &st) : ::lstat(Path.c_str(), &st)) != 0)
        return {};
    TEntryInfo info;
    info.Size = static_cast<int64_t>(st.st_size);
    if (S_ISREG(st.st_mode))
        info.Kind = TEntryKind::File;
    else if (S_ISDIR(st.st_mode))
        info.Kind = TEntryKind::Folder;
    else if (S_ISLNK(st.st_mode))
        info.Kind = TEntryKind::Link;
    else
        info.Kind = TEntryKind::Other;
    return info;
}

bool EntryNames(const std::string& Folder, std::vector<std::string>& Names) {
    // Cleared before the open, so a failure leaves no names from an earlier call.
    Names.clear();
    DIR* dir = ::opendir(Folder.c_str());
    if (!dir)
        return false;
    while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            Names.push_back(name);
    }
    ::closedir(dir);
    return true;
}

bool MaskMatchesNoCase(const std::string& Mask, const std::string& Name) {
    return ::fnmatch(Mask.c_str(), Name.c_str(), FNM_CASEFOLD) == 0;
}

bool MakeFolder(const std::string& Folder, unsigned Mode) {
    // The process's umask still takes bits away: 0777 under umask 022 gives 0755.
    return ::mkdir(Folder.c_str(), static_cast<mode_t>(Mode)) == 0;
}

bool RemoveFile(const std::string& Path) {
    return ::unlink(Path.c_str()) == 0;
}

bool RenameFile(const std::string& From, const std::string& To) {
    return ::rename(From.c_str(), To.c_str()) == 0;
}

bool LinkFile(const std::string& Existing, const std::string& NewName) {
    return ::link(Existing.c_str(), NewName.c_str()) == 0;
}

bool OthersMayRead(const std::string& Path) {
    struct stat status {};
    // One bit is enough: 0640 answers true through the group, 0600 answers false.
    return ::stat(Path.c_str(), &status) != 0 || (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

} // namespace pelto::platform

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

bool CopyToNewFile(const std::string& Source, const std::string& Destination) {
    const int source = ::open(Source.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return false;
    // A destination that existed before is never touched.
    const int destination =
        ::open(Destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (destination < 0) {
        ::close(source);
        return false;
    }
    bool ok = true;
    char buffer[64 * 1024];
    for (ssize_t got; ok && (got = ::read(source, buffer, sizeof buffer)) != 0;) {
        ok = got > 0;
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t wrote =
                ::write(destination, buffer + done, static_cast<size_t>(got - done));
            ok = wrote > 0;
            done += wrote;
        }
    }
    ::close(source);
    // A failed close may mean data that never reached the medium.
    ok = ::close(destination) == 0 && ok;
    // A copy that failed half-way must not leave a truncated file behind.
    if (!ok)
        ::unlink(Destination.c_str());
    return ok;
}

bool MakeFolder(const std::string& Folder, unsigned Mode) {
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
    return ::stat(Path.c_str(), &status) != 0 || (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
}

} // namespace pelto::platform

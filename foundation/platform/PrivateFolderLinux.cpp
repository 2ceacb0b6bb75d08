/*
 * Creates the folder if asked, then judges whatever stands at the path by one lstat, whoever made
 * it.
 */
#include "foundation/platform/PrivateFolder.h"

#include "foundation/FileUtils.h"

#include <sys/stat.h>
#include <unistd.h>

namespace pelto {

TPrivateFolderResult MakePrivateFolder(const std::string& Folder, bool Create) {
    if (Folder.empty())
        return pfMissing;
    // The result of mkdir is not looked at: a folder that already exists fails here and is
    // examined below like a new one.
    if (Create) {
        const auto slash = Folder.find_last_of('/');
        if (slash != std::string::npos && slash > 0)
            (void)ForceDirectories(Folder.substr(0, slash)); // what follows tells the outcome
        ::mkdir(Folder.c_str(), 0700);
    }
    struct stat folder {};
    // lstat does not follow a link, so the link itself is seen.
    if (::lstat(Folder.c_str(), &folder) != 0)
        return pfMissing;
    if (S_ISLNK(folder.st_mode))
        return pfLink;
    if (!S_ISDIR(folder.st_mode) || folder.st_uid != ::geteuid())
        return pfNotOwned;
    // 077 covers the group's and others' bits: 0700 is ready, 0750 is open.
    return (folder.st_mode & 077) != 0 ? pfOpen : pfReady;
}

} // namespace pelto

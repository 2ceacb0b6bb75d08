#pragma once

#include <string>

namespace pelto {

enum TPrivateFolderResult {
    pfReady,    // a folder of this user's, open to no one else
    pfMissing,  // it does not exist and was not to be created, or could not be
    pfLink,     // a symbolic link stands in its place
    pfNotOwned, // another user's, or not a folder
    pfOpen,     // the user's, but others may enter it or put things in it
};

// Whether Folder is a place where only this user can put or find anything (the lock and
// the socket of the single instance): created with mode 0700 when missing and Create is set
// (its parents as usual; on Windows with an access list that names the user alone, whatever
// the folders above pass on); a link in its place, a folder of another user's or one open to
// others (where another user may have put something already) is refused.
TPrivateFolderResult MakePrivateFolder(const std::string& Folder, bool Create);

} // namespace pelto

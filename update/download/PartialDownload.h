#pragma once

#include "foundation/Result.h"

#include <string>
#include <vector>

namespace pelto {

// A download is written beside its local file under a temporary name and renamed into place
// only when complete, so that the local file is only ever a whole download that nobody
// writes: a download folder is shared by every device and every program of the user, and
// another may be copying the file onto a device at that moment.
inline constexpr const char* DownloadPartSuffix = ".pelto-download";
// Beside a partial download: the server's validator of the answer its bytes came from.
inline constexpr const char* ValidatorSuffix = ".pelto-validator";

std::string PartialDownloadOf(const std::string& LocalFile);
// Removes a partial download and its validator.
void RemovePartialDownload(const std::string& Partial);

// What an answer's header offers If-Range: its strong ETag, else its Last-Modified as an
// HTTP date; empty when it names neither.
std::string AnswerValidator(const std::vector<std::string>& Header);

// Keeps Validator beside the partial download, pushed to the medium, so that it survives a
// crash or a power cut together with the first bytes; an empty one removes what was kept.
// A failure (LocalFile, nothing is kept then) says why it could not be kept.
[[nodiscard]] TStatus StoreValidator(const std::string& Partial, const std::string& Validator);
// The validator kept beside Partial when it is one a server could have given (the file is
// untrusted); empty otherwise.
std::string StoredValidator(const std::string& Partial);

} // namespace pelto

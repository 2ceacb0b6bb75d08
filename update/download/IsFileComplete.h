#pragma once

#include "net/ConnectionSettings.h"

#include <cstdint>
#include <string>

namespace pelto {

class THttpClient;

// Size of one block compared with the resource online.
constexpr int64_t ResumeBlockSize = 8192;

// True when LocalFile equals the resource at URL in length and in its last blocks.
// ValidSize receives the length of the local file that matched the resource (the end of
// the last matching block), or 0. Request errors reach the caller (EHttpError). A redirect
// seen on the way becomes the client's URL.
[[nodiscard]] bool IsFileComplete(THttpClient& Http, const TConnectionSettings& Connection,
                                  const std::string& URL, const std::string& LocalFile,
                                  int64_t& ValidSize, int BlockCount);

// The two halves of IsFileComplete. The length of the resource at URL, as a HEAD announces it
// (TDownloadDummy::UnknownLength when it does not); the client's URL becomes where it is
// served. Request errors and an answer that is no file reach the caller (EHttpError).
[[nodiscard]] int64_t ResourceLength(THttpClient& Http, const TConnectionSettings& Connection,
                                     const std::string& URL);
// Whether LocalFile matches the resource of Online bytes at the client's URL, as above.
[[nodiscard]] bool IsFileCompleteAt(THttpClient& Http, int64_t Online, const std::string& LocalFile,
                                    int64_t& ValidSize, int BlockCount);

} // namespace pelto

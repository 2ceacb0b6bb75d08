#pragma once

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
bool IsFileComplete(THttpClient& Http, const std::string& URL, const std::string& LocalFile,
                    int64_t& ValidSize, int BlockCount);

} // namespace pelto

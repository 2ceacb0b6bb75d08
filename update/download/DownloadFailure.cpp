#include "update/download/DownloadFailure.h"

#include "foundation/Format.h"
#include "net/http/HttpClient.h"
#include "net/http/Url.h"

namespace pelto {

TFailure DownloadFailure(const THttpClient& Http, const std::string& URL,
                         const std::exception& Error) {
    const std::string reason =
        Format("Download of %s failed: %s", UrlWithoutLogin(URL), Error.what());
    if (dynamic_cast<const EHttpError*>(&Error) == nullptr)
        return Fail(EFailure::LocalFile, reason);
    const int status = Http.StatusCode();
    if (status == 404 || status == 410)
        return Fail(EFailure::NotFound, reason);
    if (status != 0 && status != 200 && status != 206)
        return Fail(EFailure::Server, reason);
    return Fail(EFailure::Network, reason);
}

} // namespace pelto

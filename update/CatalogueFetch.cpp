#include "update/CatalogueFetch.h"

#include "foundation/Format.h"
#include "foundation/Log.h"
#include "update/SystemProxy.h"
#include "update/http/HttpClient.h"

namespace pelto {

bool FetchCatalogue(const std::string& URL, std::string& Body) {
    Body.clear();
    try {
        THttpClient http;
        ApplySystemProxy(http);
        TMemoryStream stream(CatalogueSizeLimit);
        http.URL = URL;
        http.RcvdStream = &stream;
        http.Get();
        Body = stream.Data();
        return true;
    } catch (const std::exception& error) {
        WriteLog(Format("Fetch of %s failed: %s", URL, error.what()));
    }
    return false;
}

} // namespace pelto

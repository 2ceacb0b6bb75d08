/*
 * Fetches catalogue texts under one deadline that a whole refresh shares. CatalogueFetchFor fixes
 * that moment once, and each FetchCatalogue may use only the time left, so a slow fetch shortens
 * those after it. Failures are logged with the login removed from the address and returned to the
 * caller.
 */
#include "update/catalogues/CatalogueFetch.h"

#include "foundation/Format.h"
#include "foundation/Log.h"
#include "net/FetchText.h"
#include "net/ServerConfig.h"
#include "net/http/Url.h"
#include "update/download/WebPage.h"

namespace pelto {

TCatalogueFetch CatalogueFetchFor(const TServerConfig& Config, TRequestCancel* Cancel) {
    // The steady clock keeps the deadline right when the system time is changed during a refresh.
    return TCatalogueFetch{std::chrono::steady_clock::now() +
                               std::chrono::seconds(Config.RefreshLimit),
                           ConnectionSettingsFor(Config), Config, Cancel};
}

TResult<std::string> FetchCatalogue(const TCatalogueFetch& Fetch, const std::string& URL,
                                    TCatalogueAnswer Answer) {
    // Rounded up, so 0.4 ms left gives a limit of 1 and not 0; only a deadline reached or passed
    // ends here.
    const auto limit = std::chrono::ceil<std::chrono::milliseconds>(
        Fetch.Deadline - std::chrono::steady_clock::now());
    if (limit.count() <= 0) {
        WriteLog(Format("Fetch of %s not started: the catalogue refresh is out of time",
                        UrlWithoutLogin(URL)));
        return Fail(EFailure::TimedOut, "the catalogue refresh is out of time");
    }
    TResult<TFetchedText> answer =
        FetchText(TTextRequest{URL, limit, CatalogueSizeLimit, Fetch.Connection, Fetch.Cancel});
    if (!answer) {
        WriteLog(Format("Fetch of %s failed: %s", UrlWithoutLogin(URL), answer.Reason()));
        return answer.Failure();
    }
    TFetchedText& text = answer.Value();
    // A web page can arrive as a complete answer, so it has to be recognised by its header and
    // body.
    if (Answer == caTextFile && IsWebPageAnswer(text.Header, text.Body)) {
        const std::string reason =
            Format("the answer is a web page, not the file (HTTP status %d)", text.Status);
        WriteLog(Format("Fetch of %s failed: %s", UrlWithoutLogin(text.Url), reason));
        return Fail(EFailure::BadData, reason);
    }
    return std::move(text.Body);
}

} // namespace pelto

/*
 * Checks a supposed length by requesting the resource's last byte and comparing the answer's
 * status, size and Content-Range with it. An EHttpError counts as no confirmation.
 */
#include "update/download/RangeProof.h"

#include "net/ConnectionSettings.h"
#include "net/http/HttpClient.h"
#include "net/http/ResponseHeader.h"

namespace pelto {

bool RangeConfirmsLength(THttpClient& Http, const TConnectionSettings& Connection,
                         const std::string& URL, int64_t Length) {
    // An empty resource has no last byte to ask for.
    if (Length <= 0)
        return false;
    // Room for the one byte asked for; a whole page overflows it and fails the request.
    TMemoryStream lastByte(1);
    ApplyConnectionSettings(Connection, Http);
    Http.URL = URL;
    Http.OnHeaderEnd = nullptr;
    Http.OnDocData = nullptr;
    Http.RcvdStream = &lastByte;
    Http.ContentRangeBegin = std::to_string(Length - 1);
    Http.ContentRangeEnd = std::to_string(Length - 1);
    bool answered = true;
    try {
        Http.Get();
    } catch (const EHttpError&) {
        answered = false;
    }
    Http.RcvdStream = nullptr;
    // The client is used for further requests, which must not inherit this range.
    Http.ContentRangeBegin.clear();
    Http.ContentRangeEnd.clear();
    if (!answered || Http.StatusCode() != 206 || lastByte.Size() != 1)
        return false;
    const auto range = FindContentRange(Http.RcvdHeader());
    // For a Length of 1000 the answer must say bytes 999 to 999 of 1000; an unknown or different
    // total does not confirm it.
    return range && range->First == Length - 1 && range->Last == Length - 1 &&
           range->Total == Length;
}

} // namespace pelto

/*
 * Performs one GET with a client made for the call and turns every outcome into a result value,
 * with exceptions caught here. The body collects in a memory stream bounded by the size limit,
 * while a cancel object, if given, can reach the client for as long as the attachment lives.
 */
#include "net/FetchText.h"

#include "foundation/Format.h"
#include "net/RequestCancel.h"
#include "net/http/HttpClient.h"
#include "net/http/Url.h"

namespace pelto {
namespace {

// Keeps Client attached to a cancel for the length of one request.
class TAttachment {
  public:
    TAttachment(TRequestCancel* Cancel, THttpClient& Client) : FCancel(Cancel) {
        if (FCancel)
            FCancel->Attach(&Client);
    }
    ~TAttachment() {
        if (FCancel)
            FCancel->Detach();
    }
    TAttachment(const TAttachment&) = delete;
    TAttachment& operator=(const TAttachment&) = delete;

  private:
    TRequestCancel* FCancel;
};

} // namespace

TResult<TFetchedText> FetchText(const TTextRequest& Request) {
    // Declared outside the try block because the handler below still asks it whether it
    // overflowed.
    TMemoryStream stream(Request.SizeLimit);
    try {
        THttpClient http;
        // Declared after the client, so it is destroyed first: the cancel lets go of its pointer
        // before the client dies, also when Get throws.
        TAttachment attachment(Request.Cancel, http);
        ApplyConnectionSettings(Request.Connection, http);
        http.URL = Request.Url;
        http.TotalTimeout = Request.TimeLimit;
        http.RcvdStream = &stream;
        http.Get();
        // The client hands a login's demand (401, 407) back as it came: its page is no text
        // that was asked for.
        if (http.StatusCode() < 200 || http.StatusCode() > 299)
            return Fail(EFailure::Server, Format("HTTP status %d (%s)", http.StatusCode(),
                                                 UrlWithoutLogin(http.ResponseURL())));
        return TFetchedText{stream.Data(), http.RcvdHeader(), http.ResponseURL(),
                            http.StatusCode()};
    } catch (const EHttpError& error) {
        // To the client a full stream is just a failed write; only the stream can tell that the
        // size limit was the cause.
        if (stream.Overflowed())
            return Fail(EFailure::BadData,
                        Format("the answer is larger than %d bytes", Request.SizeLimit));
        return Fail(error.Code(), error.what());
    } catch (const std::exception& error) {
        return Fail(EFailure::Network, error.what());
    }
}

} // namespace pelto

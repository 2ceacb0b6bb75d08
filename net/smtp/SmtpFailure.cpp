#include "net/smtp/SmtpFailure.h"

#include <curl/curl.h>

namespace pelto {

TSmtpFailure SmtpFailureFor(int CurlCode, bool RelayRefused) {
    switch (static_cast<CURLcode>(CurlCode)) {
    case CURLE_OK:
        return sfNone;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
        return sfUnreachable;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return sfSecureConnection;
    case CURLE_LOGIN_DENIED:
    case CURLE_AUTH_ERROR:
        return sfLoginRefused;
    // libcurl reports a refused MAIL, RCPT or DATA as a send error, a refused message end
    // as a strange answer; only the relay's own refusal tells them from a broken line.
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
        return RelayRefused ? sfMailRefused : sfUnreachable;
    default:
        return sfOther;
    }
}

} // namespace pelto

#include "net/smtp/SmtpFailure.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

namespace pelto {
namespace {

TEST(SmtpFailureFor, EachResultHasItsReason) {
    const struct {
        CURLcode Code;
        bool RelayRefused;
        TSmtpFailure Failure;
    } cases[] = {
        {CURLE_COULDNT_CONNECT, false, sfUnreachable},
        {CURLE_COULDNT_RESOLVE_HOST, false, sfUnreachable},
        {CURLE_PEER_FAILED_VERIFICATION, false, sfSecureConnection},
        {CURLE_LOGIN_DENIED, true, sfLoginRefused},
        {CURLE_SEND_ERROR, true, sfMailRefused},         // 550 to RCPT TO
        {CURLE_WEIRD_SERVER_REPLY, true, sfMailRefused}, // 554 to the message's end
        {CURLE_SEND_ERROR, false, sfUnreachable},        // the line broke
        {CURLE_OUT_OF_MEMORY, false, sfOther},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SmtpFailureFor(c.Code, c.RelayRefused), c.Failure) << c.Code;
}

} // namespace
} // namespace pelto

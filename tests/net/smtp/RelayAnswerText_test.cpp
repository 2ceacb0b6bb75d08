#include "net/smtp/RelayAnswerText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelto {
namespace {

const std::vector<std::string> Secrets = {"reports@halvane.test", "Kq7wZp2Lx9Rt-Vb4Nm8Yc3"};

// Texts from Python: base64.b64encode(b"\0reports@halvane.test\0Kq7wZp2Lx9Rt-Vb4Nm8Yc3") and
// the like, so that the encoder here is not the one under test.
TEST(RelayAnswerText, EveryFormOfTheLoginIsHiddenAndNothingElse) {
    const struct {
        const char* Name;
        std::string Line;
        std::string Expected;
    } cases[] = {
        {"nothing secret", "250 2.1.0 Sender <anna@example.org> OK",
         "250 2.1.0 Sender <anna@example.org> OK"},
        {"the password as it is", "535 bad password Kq7wZp2Lx9Rt-Vb4Nm8Yc3.",
         "535 bad password (hidden)."},
        {"the user as it is", "250 hello reports@halvane.test", "250 hello (hidden)"},
        {"the PLAIN response",
         "535 5.7.8 AHJlcG9ydHNAaGFsdmFuZS50ZXN0AEtxN3dacDJMeDlSdC1WYjRObThZYzM=",
         "535 5.7.8 (hidden)"},
        {"the password's LOGIN response, quoted",
         "535 '"
         "S3E3d1pwMkx4OVJ0LVZiNE5tOFljMw=="
         "' rejected",
         "535 '(hidden)' rejected"},
        {"after an equals sign", "535 auth=S3E3d1pwMkx4OVJ0LVZiNE5tOFljMw", "535 auth=(hidden)"},
        {"glued to a word, out of step", "535 xyzS3E3d1pwMkx4OVJ0LVZiNE5tOFljMw", "535 (hidden)"},
        {"no padding", "535 x:S3E3d1pwMkx4OVJ0LVZiNE5tOFljMw", "535 x:(hidden)"},
        {"the user's LOGIN response", "535 cmVwb3J0c0BoYWx2YW5lLnRlc3Q= unknown",
         "535 (hidden) unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(AnswerWithoutSecrets(c.Line, Secrets), c.Expected);
    }
    EXPECT_EQ(AnswerWithoutSecrets("250 OK", {}), "250 OK");
}

TEST(RelayAnswerText, AnswersToTheLoginKeepOnlyTheirCode) {
    EXPECT_EQ(LoginAnswerText("535 5.7.8 Credentials rejected: Kq7wZp2Lx9Rt"),
              "535 (text hidden: an answer to the login)");
    EXPECT_EQ(LoginAnswerText("334 VXNlcm5hbWU6"), "334 (text hidden: an answer to the login)");
    EXPECT_EQ(LoginAnswerText("x"), "(text hidden: an answer to the login)");
}

} // namespace
} // namespace pelto

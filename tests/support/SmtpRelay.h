#pragma once

#include "tests/support/TempDataFolder.h"

#include <string>
#include <sys/types.h>
#include <vector>

namespace pelto::test {

class TestCertificate;

// The local mail relay (tests/support/smtp_relay.py on Debian's aiosmtpd), started on a
// free 127.0.0.1 port for the lifetime of this object. It requires STARTTLS with the
// given certificate and a login with User and Password, unless Options say otherwise.
class SmtpRelay {
  public:
    struct TOptions {
        bool NoStartTls = false; // offers no STARTTLS and takes the login in plain
        // "MAIL": the first MAIL FROM gets no answer; "DATA": the end of the first message
        // gets none, nor does anything after it on that connection (QUIT).
        std::string StallOnce;
        int StallSeconds = 120;
        // "auth": refuses the login with an answer that quotes it (base64 and plain);
        // "mail": takes it and quotes it so in the answer to MAIL FROM.
        std::string Reflect{};
    };
    struct TMessage {
        std::string From;
        std::vector<std::string> Recipients;
        std::string Headers; // as received, lines ending in CR LF
        std::string Body;    // decoded from its transfer encoding
    };

    SmtpRelay(const TestCertificate& Certificate, const std::string& User,
              const std::string& Password, const TOptions& Options);
    SmtpRelay(const TestCertificate& Certificate, const std::string& User,
              const std::string& Password)
        : SmtpRelay(Certificate, User, Password, TOptions{}) {}
    ~SmtpRelay();
    SmtpRelay(const SmtpRelay&) = delete;
    SmtpRelay& operator=(const SmtpRelay&) = delete;

    int Port() const { return FPort; }
    // "AUTH tls=1 ok=1", "MAIL tls=1 ok=1", "RCPT ...", "DATA ...", "MAIL stalled",
    // "DATA stalled", in order.
    std::vector<std::string> Events() const;
    // The messages the relay accepted, in order.
    std::vector<TMessage> Messages() const;

  private:
    TempFolder FOut;
    pid_t FPid = -1;
    int FPort = 0;
};

} // namespace pelto::test

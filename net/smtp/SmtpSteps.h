#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelto {

// The progress of one SMTP exchange, told from the commands sent and the answers read:
// 20 connected (greeting), 30 EHLO, 40 STARTTLS, 50 AUTH, 60 MAIL FROM, 70 RCPT TO (every
// recipient), 100 DATA (the message accepted), 0 QUIT. Only a successful answer advances
// it. Also hides the login from anything that shows the exchange. One thread.
class TSmtpSteps {
  public:
    explicit TSmtpSteps(size_t Recipients) : FRecipients(Recipients) {}

    // One line each, without its line end. Both answer the step just reached, or -1.
    int CommandSent(std::string_view Line);
    int AnswerRead(std::string_view Line);

    // Line as it may be shown: while logging in, only the command and its mechanism.
    std::string ShownCommand(std::string_view Line) const;

    int Step() const { return FStep; }
    // From the AUTH command to the login's last answer.
    bool InLogin() const { return FPhase == phAuth; }

  private:
    enum TPhase {
        phGreeting,
        phEhlo,
        phStartTls,
        phAuth,
        phMail,
        phRcpt,
        phData,
        phBody,
        phQuit,
        phOther
    };

    int Reach(int Step);

    size_t FRecipients;
    size_t FAccepted = 0;
    TPhase FPhase = phGreeting;
    int FStep = 0;
};

} // namespace pelto

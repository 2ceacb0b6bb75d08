/*
 * Follows an SMTP dialogue as a small state machine. CommandSent sets the phase from the command's
 * verb, AnswerRead judges the next final answer by that phase and reports a step through Reach,
 * and ShownCommand uses the same phase to hide login lines. Each command must therefore be passed
 * in before its answer.
 */
#include "net/smtp/SmtpSteps.h"

#include "foundation/AsciiCase.h"

namespace pelto {
namespace {

// The reply code of a last (or only) reply line; 0 for a continuation line or no reply.
int FinalReplyCode(std::string_view Line) {
    // "250 OK" and a bare "250" pass; "250-SIZE" is a continuation and gives 0.
    if (Line.size() < 3 || (Line.size() > 3 && Line[3] != ' '))
        return 0;
    int code = 0;
    for (size_t i = 0; i < 3; ++i) {
        if (Line[i] < '0' || Line[i] > '9')
            return 0;
        code = code * 10 + (Line[i] - '0');
    }
    return code;
}

std::string_view Verb(std::string_view Line) {
    return Line.substr(0, Line.find_first_of(" :"));
}

bool IsVerb(std::string_view Line, std::string_view Name) {
    return LowerAscii(Verb(Line)) == LowerAscii(Name);
}

} // namespace

int TSmtpSteps::Reach(int Step) {
    // Steps only rise: the second EHLO, sent after STARTTLS, would give 30 again at step 40 and is
    // dropped. Step 0 passes at any time.
    if (Step <= FStep && Step != 0)
        return -1;
    FStep = Step;
    return Step;
}

// Only moves the phase; the result is -1 on each path.
int TSmtpSteps::CommandSent(std::string_view Line) {
    if (FPhase == phAuth && !IsVerb(Line, "AUTH"))
        return -1; // a step of the login itself
    if (FPhase == phBody)
        return -1;
    if (IsVerb(Line, "EHLO") || IsVerb(Line, "HELO"))
        FPhase = phEhlo;
    else if (IsVerb(Line, "STARTTLS"))
        FPhase = phStartTls;
    else if (IsVerb(Line, "AUTH"))
        FPhase = phAuth;
    else if (IsVerb(Line, "MAIL"))
        FPhase = phMail;
    else if (IsVerb(Line, "RCPT"))
        FPhase = phRcpt;
    else if (IsVerb(Line, "DATA"))
        FPhase = phData;
    else if (IsVerb(Line, "QUIT"))
        FPhase = phQuit;
    else
        FPhase = phOther;
    return -1;
}

int TSmtpSteps::AnswerRead(std::string_view Line) {
    const int code = FinalReplyCode(Line);
    if (code == 0)
        return -1;
    const bool ok = code >= 200 && code < 300;
    switch (FPhase) {
    case phGreeting:
        return code == 220 ? Reach(20) : -1;
    case phEhlo:
        return ok ? Reach(30) : -1;
    case phStartTls:
        return code == 220 ? Reach(40) : -1;
    case phAuth:
        // 334 asks for the next part of the login, so the phase stays and the coming line is still
        // hidden.
        if (code == 334)
            return -1;
        FPhase = phOther; // the login is over, whatever its outcome
        return code == 235 ? Reach(50) : -1;
    case phMail:
        return ok ? Reach(60) : -1;
    case phRcpt:
        // Only accepted recipients count: with three recipients and one refusal FAccepted stops at
        // 2 and step 70 is not reported.
        return ok && ++FAccepted >= FRecipients ? Reach(70) : -1;
    case phData:
        // 354 asks for the message; the next final answer is the verdict on it.
        if (code == 354)
            FPhase = phBody;
        return -1;
    case phBody:
        FPhase = phOther;
        return ok ? Reach(100) : -1;
    case phQuit:
        return Reach(0);
    case phOther:
        return -1;
    }
    return -1;
}

std::string TSmtpSteps::ShownCommand(std::string_view Line) const {
    if (FPhase == phAuth && !IsVerb(Line, "AUTH"))
        return "(login hidden)";
    if (IsVerb(Line, "AUTH")) {
        // "AUTH <mechanism>" and no initial response.
        const size_t mechanism = Line.find(' ');
        // "AUTH PLAIN xyz" is shown as "AUTH PLAIN (login hidden)", while "AUTH LOGIN" has no
        // second blank and stays whole.
        const size_t end = mechanism == std::string_view::npos ? std::string_view::npos
                                                               : Line.find(' ', mechanism + 1);
        return std::string(Line.substr(0, end)) +
               (end == std::string_view::npos ? "" : " (login hidden)");
    }
    return std::string(Line);
}

} // namespace pelto

/*
 * Runs one mail's SMTP exchange on a libcurl easy handle and turns its end into a result, a kind
 * of failure and a reason. Send calls Exchange, which sets the handle's options and blocks in
 * FTransfer.Run; meanwhile libcurl calls back into a TExchange on Exchange's stack, which hands
 * over the message, follows the steps, masks the login in what is logged and watches the deadline.
 * FCancelled, set by Cancel, is never reset, so once it is set a later Send returns smCancelled at
 * once.
 */
#include "net/smtp/SmtpSender.h"

#include "foundation/Format.h"
#include "foundation/PrintableText.h"
#include "foundation/platform/DebugOutput.h"
#include "net/smtp/RelayAnswerText.h"
#include "net/smtp/SmtpSteps.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace pelto {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long ConnectTimeoutMs = 30000;

// Owns a libcurl string list. When curl_slist_append fails it returns null and leaves the old list
// as it was, so List is kept and still freed by the destructor.
struct TSlist {
    curl_slist* List = nullptr;
    ~TSlist() { curl_slist_free_all(List); }
    bool Append(const std::string& Text) {
        curl_slist* next = curl_slist_append(List, Text.c_str());
        if (next)
            List = next;
        return next != nullptr;
    }
};

} // namespace

// What libcurl's callbacks of one exchange share with Send.
struct TSmtpSender::TExchange {
    TSmtpSteps Steps;
    TSmtpSender* Owner;
    const std::string* Message;
    // The account name may be empty when no login is tried; AnswerWithoutSecrets skips empty
    // entries.
    std::vector<std::string> Secrets; // the login, never to be shown
    Clock::time_point Deadline;
    size_t Sent = 0;
    int Shown = 0; // the last step handed to OnProgress
    std::string LastAnswer{};
    bool TimedOut = false;

    // Drops -1 (no new step) and repeats. Shown starts at 0, so an exchange that ends before its
    // first step reports nothing, and the 0 after QUIT is not reported again when Exchange
    // returns.
    void Progress(int Step) {
        if (Step < 0 || Step == Shown)
            return;
        Shown = Step;
        if (Owner->OnProgress)
            Owner->OnProgress(Step);
    }

    // libcurl hands over each command it sends and each answer line it reads; everything
    // else (TLS records, the message, its own notes) is left out.
    static int OnDebug(CURL*, curl_infotype Type, char* Data, size_t Size, void* User) {
        if (Type != CURLINFO_HEADER_OUT && Type != CURLINFO_HEADER_IN)
            return 0;
        auto* self = static_cast<TExchange*>(User);
        // Data is not null-terminated and may hold several lines, so it is cut at each line feed;
        // a last piece without one counts as a line too.
        std::string_view text(Data, Size);
        while (!text.empty()) {
            const size_t end = text.find('\n');
            std::string_view line = text.substr(0, end);
            text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            if (Type == CURLINFO_HEADER_OUT) {
                const std::string shown = self->Steps.ShownCommand(line);
                self->Steps.CommandSent(line);
                platform::DebugOutput("SMTP > " + PrintableText(shown));
            } else {
                // The text must be chosen before AnswerRead below, which ends the login phase on
                // its final answer. In the other order a "535 ..." to the login would be shown
                // with its text instead of the code alone.
                self->LastAnswer = PrintableText(self->Steps.InLogin()
                                                     ? LoginAnswerText(line)
                                                     : AnswerWithoutSecrets(line, self->Secrets));
                platform::DebugOutput("SMTP < " + self->LastAnswer);
                self->Progress(self->Steps.AnswerRead(line));
            }
        }
        return 0;
    }

    static size_t OnRead(char* Buffer, size_t Size, size_t Count, void* User) {
        auto* self = static_cast<TExchange*>(User);
        // Sent never passes the message's size, so the subtraction cannot wrap. Once all is handed
        // over the length is 0, which tells libcurl that the upload has ended.
        const size_t length = std::min(Size * Count, self->Message->size() - self->Sent);
        std::copy_n(self->Message->data() + self->Sent, length, Buffer);
        self->Sent += length;
        return length;
    }

    // Also called while libcurl waits for an answer on its own (the end of DATA, QUIT).
    static int OnTransferInfo(void* User, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto* self = static_cast<TExchange*>(User);
        // A return of 1 makes libcurl end with CURLE_ABORTED_BY_CALLBACK for a cancel and a passed
        // deadline alike; TimedOut lets Exchange tell them apart.
        if (Clock::now() >= self->Deadline)
            self->TimedOut = true;
        return self->Owner->FCancelled.load() || self->TimedOut ? 1 : 0;
    }
};

TSmtpSender::TSmtpSender() = default;
TSmtpSender::~TSmtpSender() = default;

void TSmtpSender::Cancel() {
    // Set before the wake-up, so that a woken transfer already finds the flag.
    FCancelled.store(true);
    FTransfer.Wake();
}

TSmtpOutcome TSmtpSender::Send(const TSmtpRelay& Relay, const TSmtpMail& Mail) {
    TSmtpOutcome outcome;
    outcome.Result = Exchange(Relay, Mail, outcome.Reason);
    outcome.Failure = outcome.Result == smFailed ? FFailure : sfNone;
    return outcome;
}

TSmtpResult TSmtpSender::Exchange(const TSmtpRelay& Relay, const TSmtpMail& Mail,
                                  std::string& Reason) {
    // A limit of zero or less becomes one second. The deadline runs from here, so the setup below
    // counts towards it.
    const auto limit = std::chrono::seconds(std::max(1, Relay.TimeLimit));
    TExchange exchange{TSmtpSteps(Mail.Recipients.size()),
                       this,
                       &Mail.Message,
                       {Relay.AccountName, Relay.AccountPassword},
                       Clock::now() + limit};
    // Reports step 0 on whichever return is taken. Declared after exchange, it is destroyed while
    // exchange still exists.
    struct TOver {
        TExchange& Exchange;
        ~TOver() { Exchange.Progress(0); }
    } over{exchange};
    Reason.clear();
    // Whatever fails before the exchange (the mail client itself) has no reason of its own.
    FFailure = sfOther;
    if (FCancelled.load()) {
        FFailure = sfNone;
        return smCancelled;
    }
    CURL* easy = curl_easy_init();
    if (!FTransfer.Valid() || !easy) {
        // The handle has no owner yet, so it is freed by hand; curl_easy_cleanup accepts null.
        curl_easy_cleanup(easy);
        Reason = "the mail client could not be created";
        return smFailed;
    }
    // Declared after exchange, so the handle is gone before the state its callbacks point to.
    struct TEasy {
        CURL* Easy;
        ~TEasy() { curl_easy_cleanup(Easy); }
    } owner{easy};

    TSlist recipients;
    for (const std::string& recipient : Mail.Recipients)
        if (!recipients.Append("<" + recipient + ">")) {
            Reason = "out of memory";
            return smFailed;
        }
    const std::string url = "smtp://" + Relay.Host + ":" + std::to_string(Relay.Port);
    // An empty sender gives "<>", SMTP's null return path.
    const std::string sender = "<" + Mail.Sender + ">";

    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!Relay.CaFile.empty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, Relay.CaFile.c_str());
    // The relay is reached directly; an HTTP proxy of the desktop is not its way.
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    if (!Relay.AccountName.empty()) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, Relay.AccountName.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, Relay.AccountPassword.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_MAIL_FROM, sender.c_str());
    curl_easy_setopt(easy, CURLOPT_MAIL_RCPT, recipients.List);
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
    // OnRead has to deliver exactly this many bytes.
    curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(Mail.Message.size()));
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &TExchange::OnRead);
    curl_easy_setopt(easy, CURLOPT_READDATA, &exchange);
    // The debug function sees the exchange; libcurl's own verbose text goes nowhere else.
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &TExchange::OnDebug);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, &exchange);
    // Without this libcurl never calls OnDebug, and no step, no last answer and no log line would
    // come.
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    // Progress is off by default in libcurl; unless it is on, OnTransferInfo is not called.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &TExchange::OnTransferInfo);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &exchange);
    // The QUIT goes out as soon as the mail is through, not when the client goes.
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    // Keeps libcurl from using signals for its timeouts, which would not suit a Send on an
    // arbitrary thread.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // The limit holds for the whole exchange: libcurl waits for the answer to QUIT after its
    // own time limit has passed, so that wait is bounded apart and kept out of the rest.
    const auto answerWait = std::max<std::chrono::seconds>(std::chrono::seconds(1), limit / 4);
    const auto beforeQuit = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::max<std::chrono::seconds>(std::chrono::seconds(1), limit - answerWait));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     std::min<long>(ConnectTimeoutMs, static_cast<long>(beforeQuit.count())));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(beforeQuit.count()));
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(answerWait.count()));

    // Shared by the three ways time can run out: the deadline given to Run, the one checked in
    // OnTransferInfo, and libcurl's own timeout. LastAnswer is already masked, so it may go into
    // the reason.
    const auto timedOut = [&] {
        FFailure = sfUnreachable;
        Reason = Format("the relay did not finish within %d seconds", limit.count());
        if (!exchange.LastAnswer.empty())
            Reason += "; its last answer: " + exchange.LastAnswer;
        return smFailed;
    };
    TCurlTransfer::THooks hooks;
    hooks.Stopped = [this] { return FCancelled.load(); };
    hooks.Until = [&] { return exchange.Deadline; };
    hooks.Step = [] { return true; };
    const TTransferEnd end = FTransfer.Run(easy, hooks);
    switch (end.End) {
    // Here and for LoopFailed and Refused, FFailure keeps the sfOther set at the start.
    case ETransferEnd::NotStarted:
        Reason = "the mail client could not start";
        return smFailed;
    case ETransferEnd::Stopped:
        FFailure = sfNone;
        return smCancelled;
    case ETransferEnd::TimedOut:
        return timedOut();
    case ETransferEnd::LoopFailed:
    case ETransferEnd::Refused:
        Reason = "the mail client failed";
        return smFailed;
    case ETransferEnd::Done:
        break;
    }
    const auto result = static_cast<CURLcode>(end.Code);
    // Tested before the cancel flag: a mail that went through counts as sent even if Cancel came
    // in its last moments.
    if (result == CURLE_OK) {
        FFailure = sfNone;
        return smSent;
    }
    if (result == CURLE_ABORTED_BY_CALLBACK && FCancelled.load()) {
        FFailure = sfNone;
        return smCancelled;
    }
    if (exchange.TimedOut || result == CURLE_OPERATION_TIMEDOUT)
        return timedOut();
    Reason = curl_easy_strerror(result);
    // Masked login answers keep their reply code in front, so the first character still tells a
    // refusal. A send error after "550 ..." becomes sfMailRefused; with no answer at all it
    // becomes sfUnreachable.
    const char answer = exchange.LastAnswer.empty() ? ' ' : exchange.LastAnswer[0];
    FFailure = SmtpFailureFor(result, answer == '4' || answer == '5');
    if (!exchange.LastAnswer.empty())
        Reason += "; the relay's last answer: " + exchange.LastAnswer;
    return smFailed;
}

} // namespace pelto

#include "report/ProblemReport.h"

#include "foundation/Log.h"
#include "net/smtp/SmtpSender.h"
#include "report/ReportChannel.h"
#include "report/ReportMail.h"

#include <ctime>
#include <string>

namespace pelto {

TReportResult SendProblemReport(TSmtpSender& Sender, std::string_view Name, std::string_view Email,
                                std::string_view Description, TReportFailure* Failure) {
    TReportFailure ignored = rfNone;
    TReportFailure& failure = Failure ? *Failure : ignored;
    failure = rfNone;
    TReportChannel channel;
    const TReportChannelState state = GetReportChannel(channel);
    if (state != rcReady) {
        if (state == rcNotSetUp)
            WriteLog(std::string("Problem report not sent: problem reports are not set up (no "
                                 "relay or support address in ") +
                     ReportConfigFileName + ")");
        else
            WriteLog("Problem report not sent: the report settings were refused");
        if (state == rcRefused)
            failure = rfConfigReadable;
        return rrNotSetUp;
    }
    TReportMail mail;
    if (!BuildReportMail(channel, Name, Email, Description, std::time(nullptr), mail)) {
        WriteLog("Problem report not sent: the name or the e-mail address holds a line break, "
                 "a control character or is no address");
        return rrInvalidInput;
    }
    const TSmtpOutcome outcome = Sender.Send(RelayOf(channel), mail);
    switch (outcome.Result) {
    case smSent:
        WriteLog("Problem report sent");
        return rrSent;
    case smCancelled:
        WriteLog("Problem report cancelled");
        return rrCancelled;
    case smFailed:
        break;
    }
    WriteLog("Problem report not sent: " + outcome.Reason);
    failure = ReportFailureOf(outcome.Failure);
    return rrFailed;
}

} // namespace pelto

#include "app/cli/ReportCommand.h"

#include "report/MailText.h"
#include "report/ProblemReport.h"
#include "report/SmtpSender.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace pelto::cli {
namespace {

constexpr int ReportNotSetUp = 6;

bool ReadMessage(const std::string& FileName, std::string& Text) {
    if (FileName.empty())
        return true;
    if (FileName == "-") {
        Text.assign(std::istreambuf_iterator<char>(std::cin), {});
        return !std::cin.bad();
    }
    std::ifstream file(FileName, std::ios::binary);
    if (!file)
        return false;
    Text.assign(std::istreambuf_iterator<char>(file), {});
    return !file.bad();
}

} // namespace

int RunReportCommand(const TCliOptions& Options, std::FILE* Out, std::FILE* Err) {
    if (!IsSafeMailAddress(Options.ReportEmail)) {
        std::fprintf(Err, "pelto-cli: '%s' is not an e-mail address that a reply could reach\n",
                     Options.ReportEmail.c_str());
        return esUsage;
    }
    std::string message;
    if (!ReadMessage(Options.ReportMessageFile, message)) {
        std::fprintf(Err, "pelto-cli: cannot read %s\n", Options.ReportMessageFile.c_str());
        return esUsage;
    }
    TSmtpSender sender;
    sender.OnProgress = [Out](int Step) {
        std::fprintf(Out, "Sending problem report: %d%%\n", Step);
        std::fflush(Out);
    };
    switch (SendProblemReport(sender, Options.ReportName, Options.ReportEmail, message)) {
    case rrSent:
        std::fprintf(Out, "Problem report sent\n");
        return esDone;
    case rrNotSetUp:
        std::fprintf(Err, "pelto-cli: problem reports are not set up (Report.conf in the data "
                          "folder, or PELTO_REPORT_RELAY and PELTO_REPORT_SUPPORT)\n");
        return ReportNotSetUp;
    case rrInvalidInput:
        std::fprintf(Err, "pelto-cli: the name or the address holds a line break or another "
                          "control character\n");
        return esUsage;
    case rrFailed:
    case rrCancelled:
        break;
    }
    std::fprintf(Err, "pelto-cli: the problem report was not sent; Logs/main.log says why\n");
    return esFailed;
}

} // namespace pelto::cli

/*
 * Sends a problem report by mail from the command line and turns the outcome into an exit status.
 * The address is checked first, then the message is read whole into memory under a size limit, and
 * only then is the mail exchange begun. Progress and success go to Out, reasons for failure to
 * Err.
 */
#include "app/cli/ReportCommand.h"

#include "app/cli/platform/Console.h"
#include "foundation/SmallFile.h"
#include "net/smtp/SmtpSender.h"
#include "report/MailText.h"
#include "report/ProblemReport.h"

#include <cstdint>
#include <string>

namespace pelto::cli {
namespace {

// Kept apart from TExitStatus, where 6 already means esNothingKept for --restore; the meaning of 6
// depends on the command that ran.
constexpr int ReportNotSetUp = 6;

// Reads the message of FileName ("-": standard input), at most MaxDescriptionSize bytes,
// from a regular file or standard input only. Empty when it was read; otherwise what
// went wrong, for the user.
std::string ReadMessage(const std::string& FileName, std::string& Text) {
    const std::string tooLong = "the message in " + FileName + " is longer than " +
                                std::to_string(MaxDescriptionSize) +
                                " bytes, the most a problem report takes";
    // No --message was given: this is a success that leaves Text empty, and the report goes out
    // without a description.
    if (FileName.empty())
        return {};
    if (FileName == "-") {
        // Standard input may be endless (/dev/zero): one byte beyond the limit tells.
        std::string data(MaxDescriptionSize + 1, '\0');
        size_t got = 0;
        // One read may return less than asked, as from a pipe, so reading goes on until the input
        // ends or the buffer is full.
        while (got < data.size()) {
            const int64_t n = platform::ReadStandardInput(data.data() + got, data.size() - got);
            if (n < 0)
                return "cannot read the message from standard input";
            if (n == 0)
                break;
            got += static_cast<size_t>(n);
        }
        // Only a full buffer gets here: with a limit of 65536, 65536 bytes pass and the 65537th
        // refuses the message.
        if (got > MaxDescriptionSize)
            return tooLong;
        Text.assign(data, 0, got);
        return {};
    }
    switch (ReadSmallFile(FileName, MaxDescriptionSize, Text)) {
    case sfRead:
        return {};
    case sfMissing:
        return FileName + " does not exist";
    case sfNotRegular:
        return FileName + " is not a regular file; give a file or - for standard input";
    case sfTooLarge:
        return tooLong;
    case sfUnreadable:
        break;
    }
    return "cannot read " + FileName;
}
} // namespace

int RunReportCommand(const TCliOptions& Options, std::FILE* Out, std::FILE* Err) {
    // Checked before the message is read, so a bad address is reported without waiting for
    // standard input.
    if (!IsSafeMailAddress(Options.ReportEmail)) {
        std::fprintf(Err, "pelto-cli: '%s' is not an e-mail address that a reply could reach\n",
                     Options.ReportEmail.c_str());
        return esUsage;
    }
    std::string message;
    const std::string readError = ReadMessage(Options.ReportMessageFile, message);
    if (!readError.empty()) {
        std::fprintf(Err, "pelto-cli: %s\n", readError.c_str());
        return esUsage;
    }
    TSmtpSender sender;
    sender.OnProgress = [Out](int Step) {
        std::fprintf(Out, "Sending problem report: %d%%\n", Step);
        // Shows each step at once even when Out is a pipe or a file, where output is otherwise
        // held back in a buffer.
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
    // Both leave the switch for the common message below and exit status 1.
    case rrFailed:
    case rrCancelled:
        break;
    }
    std::fprintf(Err, "pelto-cli: the problem report was not sent; Logs/main.log says why\n");
    return esFailed;
}

} // namespace pelto::cli

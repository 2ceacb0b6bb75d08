/*
 * Turns a user's name, address and description into one finished mail. BuildReportMail checks the
 * addresses and the name first, then fills the envelope, then joins the header with the encoded
 * lines from ReportBodyLines. The caller's object is written only once everything is complete. No
 * state is kept between calls.
 */
#include "report/ReportMail.h"

#include "foundation/AppVersion.h"
#include "foundation/EnglishDate.h"
#include "foundation/Format.h"
#include "report/MailEncoding.h"
#include "report/MailText.h"

namespace pelto {
namespace {

// RFC 5322 date in UTC; names in English whatever the locale.
std::string MailDate(std::time_t Now) {
    const std::optional<TEnglishUtc> utc = EnglishUtc(Now);
    if (!utc)
        return {};
    const std::tm& t = utc->Parts;
    // tm_year counts from 1900, so 114 prints as 2014.
    return Format("%s, %d %s %04d %02d:%02d:%02d +0000", utc->DayName, t.tm_mday, utc->MonthName,
                  t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
}

} // namespace

std::string ReportSubject() {
    return Format("Pelto Updater %s %d.%d.%d Usage Report", AppVersionText, AppBuildYear,
                  AppBuildMonth, AppBuildDay);
}

std::vector<std::string> ReportBodyLines(std::string_view Name, std::string_view Email,
                                         std::string_view Description) {
    std::vector<std::string> lines = {
        "Bugreport by: " + std::string(Name) + " (" + std::string(Email) + ")", ""};
    // The result then has two entries, the reporter's line and the blank one.
    if (Description.empty())
        return lines;
    std::string line;
    for (size_t i = 0; i < Description.size(); ++i) {
        const char c = Description[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(std::move(line));
            // A moved-from string has no guaranteed content, so it is emptied before the next line
            // is gathered.
            line.clear();
            // CR LF is one break: "a\r\nb" gives "a" and "b". Without the skip, the LF would add
            // an empty line between them.
            if (c == '\r' && i + 1 < Description.size() && Description[i + 1] == '\n')
                ++i;
        } else {
            line += c;
        }
    }
    // As a text box counts lines: a break at the very end starts no line of its own.
    if (!line.empty())
        lines.push_back(std::move(line));
    return lines;
}

bool BuildReportMail(const TReportChannel& Channel, std::string_view Name, std::string_view Email,
                     std::string_view Description, std::time_t Now, TReportMail& Mail) {
    // Email and SupportAddress are pasted unencoded into header lines below, so the checks must
    // come before any composing. The description needs none, as it goes only into the encoded
    // body.
    if (!IsSafeMailAddress(Email) || HasControlCharacter(Name) ||
        !IsSafeMailAddress(Channel.SupportAddress) ||
        (!Channel.SecondRecipient.empty() && !IsSafeMailAddress(Channel.SecondRecipient)))
        return false;
    TReportMail mail;
    mail.Sender = Email;
    mail.Recipients.push_back(Channel.SupportAddress);
    // The second recipient is in the envelope alone; the To header does not name it.
    if (!Channel.SecondRecipient.empty())
        mail.Recipients.push_back(Channel.SecondRecipient);
    mail.Message = "Date: " + MailDate(Now) + "\r\n" +      //
                   "From: " + std::string(Email) + "\r\n" + //
                   "To: " + Channel.SupportAddress + "\r\n" +
                   "Subject: " + EncodeHeaderText(ReportSubject()) + "\r\n" +
                   "MIME-Version: 1.0\r\n"
                   "Content-Type: text/plain; charset=UTF-8\r\n"
                   "Content-Transfer-Encoding: quoted-printable\r\n"
                   "\r\n" +
                   QuotedPrintable(ReportBodyLines(Name, Email, Description));
    Mail = std::move(mail);
    return true;
}

} // namespace pelto

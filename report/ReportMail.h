#pragma once

#include "net/smtp/SmtpRequest.h"
#include "report/ReportChannel.h"

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace pelto {

// One problem report as it goes to the relay: the user's address as the envelope sender,
// the support address and then the second recipient.
using TReportMail = TSmtpMail;

// "Pelto Updater 1.6 2014.12.5 Usage Report".
std::string ReportSubject();

// "Bugreport by: <Name> (<Email>)", an empty line, then the lines of Description
// (separated by LF, CR LF or CR; a break at the end starts no line).
std::vector<std::string> ReportBodyLines(std::string_view Name, std::string_view Email,
                                         std::string_view Description);

// Builds the mail: headers From (Email), To (the support address only), Subject, Date
// (Now) and the MIME headers of a UTF-8 text body. False, and Mail untouched, when Email
// is not an address or the name holds a control character: neither may ever add a header
// line or a recipient.
bool BuildReportMail(const TReportChannel& Channel, std::string_view Name, std::string_view Email,
                     std::string_view Description, std::time_t Now, TReportMail& Mail);

} // namespace pelto

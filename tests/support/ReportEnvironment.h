#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pelto::test {

class SmtpRelay;

// The account and addresses of the test report channel.
inline const std::string ReportUser = "reports@halvane.test";
inline const std::string ReportPassword = "Kq7wZp2Lx9Rt-Vb4Nm8Yc3"; // 22 characters, one hyphen
inline const std::string ReportSupport = "support@halvane.test";
inline const std::string ReportSecond = "archive@halvane.test";

// No PELTO_REPORT_* variable from the outside while it lives (they are restored after),
// so that Report.conf and the test speak alone.
class ReportEnvironment {
  public:
    ReportEnvironment();
    ~ReportEnvironment();
    ReportEnvironment(const ReportEnvironment&) = delete;
    ReportEnvironment& operator=(const ReportEnvironment&) = delete;

    // Sets PELTO_REPORT_<Name>.
    void Set(const std::string& Name, const std::string& Value);
    // The whole channel through the environment: Relay on Host, its certificate's
    // authority from CaFile, the test account and addresses.
    void UseRelay(const SmtpRelay& Relay, const std::string& CaFile,
                  const std::string& Host = "127.0.0.1");

  private:
    std::vector<std::pair<std::string, std::string>> FSaved;
};

} // namespace pelto::test

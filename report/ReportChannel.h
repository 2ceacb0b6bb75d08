#pragma once

#include "net/smtp/SmtpRequest.h"

#include <string>

namespace pelto {

// Seconds that a report may take in all, its last QUIT included.
constexpr int ReportTimeLimit = 120;

// Where problem reports go: nothing is built in. The file "Report.conf" in the config
// folder (GetConfigFolder) holds lines "key=value" ('#' starts a comment):
//   relay     host name or address of the SMTP relay (required)
//   port      its port, 25 when not given
//   user      the account at the relay; without it no login is tried
//   password  that account's password: the file must then be readable by its owner only
//   support   the first recipient, also named in the To header (required)
//   second    a second recipient that the header does not name
//   cafile    PEM file of certificate authorities for the relay instead of the system's
//   timeout   seconds that the whole exchange may take, 1 to ReportTimeLimit (the default)
// The environment wins over the file: PELTO_REPORT_RELAY, PELTO_REPORT_PORT,
// PELTO_REPORT_USER, PELTO_REPORT_PASSWORD, PELTO_REPORT_SUPPORT, PELTO_REPORT_SECOND,
// PELTO_REPORT_CA_FILE, PELTO_REPORT_TIMEOUT. None of these values is ever logged or shown.
struct TReportChannel {
    std::string RelayHost;
    int RelayPort = 25;
    std::string AccountName;
    std::string AccountPassword; // a secret
    std::string SupportAddress;
    std::string SecondRecipient;     // empty: none
    std::string CaFile;              // empty: the system's certificate authorities
    int TimeLimit = ReportTimeLimit; // seconds
};

constexpr const char* ReportConfigFileName = "Report.conf";

enum TReportChannelState {
    rcReady,    // relay and support address are known
    rcNotSetUp, // either is missing
    rcRefused,  // the file holds a password that others can read
};

// Reads the file and the environment as they are now; logs what it ignores or refuses.
// Any thread.
TReportChannelState GetReportChannel(TReportChannel& Channel);

// The relay and account of a channel, as the mail client takes them.
TSmtpRelay RelayOf(const TReportChannel& Channel);

} // namespace pelto

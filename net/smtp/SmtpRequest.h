#pragma once

#include <string>
#include <vector>

namespace pelto {

// The relay one mail goes through, and the account it is given.
struct TSmtpRelay {
    std::string Host;
    int Port = 25;
    std::string AccountName;     // empty: no login is tried
    std::string AccountPassword; // a secret
    std::string CaFile;          // empty: the system's certificate authorities
    int TimeLimit = 120;         // seconds the whole exchange may take, its last QUIT included
};

// One mail as it goes to the relay.
struct TSmtpMail {
    std::string Sender;                  // envelope sender
    std::vector<std::string> Recipients; // envelope recipients, in order
    std::string Message;                 // header and body, lines ending in CR LF
};

} // namespace pelto

#pragma once

#include "tests/support/TempDataFolder.h"

#include <string>

namespace pelto::test {

// A fresh self-signed certificate for 127.0.0.1 and its key (PEM files), made with the
// openssl command in a temporary folder. The certificate is also its own authority, so a
// client that takes CertFile as its CA file trusts a server using it, and no other does.
class TestCertificate {
  public:
    TestCertificate();

    std::string CertFile() const { return FFolder.Path() + "/cert.pem"; }
    std::string KeyFile() const { return FFolder.Path() + "/key.pem"; }

  private:
    TempFolder FFolder;
};

} // namespace pelto::test

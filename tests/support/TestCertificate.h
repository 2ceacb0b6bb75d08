#pragma once

#include "tests/support/TempDataFolder.h"

#include <string>

namespace pelto::test {

// A fresh self-signed certificate for Host (127.0.0.1 unless named; an address or a host
// name) and its key (PEM files), made with the openssl command in a temporary folder. The
// certificate is also its own authority, so a client that takes CertFile as its CA file
// trusts a server using it, and no other does. (Windows' Schannel refuses every certificate
// for an address: tests of the Windows program name "localhost".)
class TestCertificate {
  public:
    explicit TestCertificate(const std::string& Host = "127.0.0.1");

    std::string CertFile() const { return FFolder.Path() + "/cert.pem"; }
    std::string KeyFile() const { return FFolder.Path() + "/key.pem"; }

  private:
    TempFolder FFolder;
};

} // namespace pelto::test

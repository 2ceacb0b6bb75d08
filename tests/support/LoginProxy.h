#pragma once

#include "tests/support/TempDataFolder.h"

#include <string>
#include <sys/types.h>

namespace pelto::test {

// Debian's tinyproxy on a free 127.0.0.1 port for the lifetime of this object, asking every
// client for a login (407, Basic) that only User and Password pass; https goes through
// CONNECT to any port.
class LoginProxy {
  public:
    LoginProxy(const std::string& User, const std::string& Password);
    ~LoginProxy();
    LoginProxy(const LoginProxy&) = delete;
    LoginProxy& operator=(const LoginProxy&) = delete;

    // Whether tinyproxy is installed; tests skip without it.
    static bool Installed();

    int Port() const { return FPort; }
    // "http://User:Password@127.0.0.1:<port>", for http_proxy.
    std::string Address(const std::string& User, const std::string& Password) const;
    // What the proxy logged so far.
    std::string Log() const;

  private:
    TempFolder FFolder;
    pid_t FPid = -1;
    int FPort = 0;
};

} // namespace pelto::test

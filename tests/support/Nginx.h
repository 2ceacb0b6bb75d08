#pragma once

#include "tests/support/TempDataFolder.h"

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pelto::test {

// One line of nginx's access log.
struct NginxRequest {
    std::string Method;
    std::string Uri; // as the client sent it
    int Status = 0;
    std::string Range;   // the Range header; empty without one
    std::string IfRange; // the If-Range header; empty without one
    int64_t BodyBytes = 0;
};

// Debian's nginx serving the static files below Root on a free 127.0.0.1 port for the
// lifetime of this object. Its configuration, pid file, logs and temporary files all lie in
// a temporary folder of its own; the machine's nginx configuration is not read, only the
// package's table of content types. ServerLines go into its server block as they are (a
// rate limit, say).
class Nginx {
  public:
    explicit Nginx(const std::string& Root, const std::string& ServerLines = "");
    ~Nginx();
    Nginx(const Nginx&) = delete;
    Nginx& operator=(const Nginx&) = delete;

    // Whether nginx is installed; tests skip without it.
    static bool Installed();

    int Port() const { return FPort; }
    // "http://127.0.0.1:<port>" followed by Path.
    std::string Url(const std::string& Path = "") const;
    // The requests answered so far, in the order nginx finished them.
    std::vector<NginxRequest> Requests() const;
    std::string ErrorLog() const;

  private:
    bool Start(const std::string& Root, const std::string& ServerLines);
    void Stop();

    TempFolder FFolder;
    pid_t FPid = -1;
    int FPort = 0;
};

} // namespace pelto::test

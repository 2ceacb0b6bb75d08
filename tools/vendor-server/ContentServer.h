#pragma once

#include "tools/vendor-server/FaultRules.h"

#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

namespace pelto::vendor {

// Serves the files below a content folder to GET and HEAD, with single byte ranges,
// Content-Length and redirects, plus these control addresses for the tests:
//   /_control/fault?path=...&...  adds a fault (see TFault for the parameters)
//   /_control/clear               removes every fault and the request log
//   /_control/requests            the requests so far, one "METHOD path range" a line
// and /redirect/<n>/<path>, which redirects n times (relative Locations) to /<path>.
// With TLS enabled the same content, faults and request log are also served over https on
// a second port.
class TContentServer {
  public:
    explicit TContentServer(std::string Root);
    ~TContentServer();
    // Binds to 127.0.0.1 (Port 0: any free port); the port, or -1.
    int Bind(int Port);
    // Adds the https listener with this PEM certificate and key on any free port of
    // 127.0.0.1; its port, or -1.
    int EnableTls(const std::string& CertFile, const std::string& KeyFile);
    bool Listen();

  private:
    void Route(httplib::Server& Server);
    void Control(const httplib::Request& Request, httplib::Response& Response);
    void Serve(const httplib::Request& Request, httplib::Response& Response);
    bool Redirected(const std::string& Path, httplib::Response& Response) const;

    std::string FRoot;
    httplib::Server FServer;
    std::unique_ptr<httplib::SSLServer> FTlsServer;
    std::thread FTlsThread;
    TFaultRules FRules;
};

} // namespace pelto::vendor

#pragma once

#include "tools/vendor-server/FaultRules.h"

#include <httplib.h>

#include <string>

namespace pelto::vendor {

// Serves the files below a content folder to GET and HEAD, with single byte ranges,
// Content-Length and redirects, plus these control addresses for the tests:
//   /_control/fault?path=...&...  adds a fault (see TFault for the parameters)
//   /_control/clear               removes every fault and the request log
//   /_control/requests            the requests so far, one "METHOD path range" a line
// and /redirect/<n>/<path>, which redirects n times (relative Locations) to /<path>.
class TContentServer {
  public:
    explicit TContentServer(std::string Root);
    // Binds to 127.0.0.1 (Port 0: any free port); the port, or -1.
    int Bind(int Port);
    bool Listen() { return FServer.listen_after_bind(); }

  private:
    void Control(const httplib::Request& Request, httplib::Response& Response);
    void Serve(const httplib::Request& Request, httplib::Response& Response);
    bool Redirected(const std::string& Path, httplib::Response& Response) const;

    std::string FRoot;
    httplib::Server FServer;
    TFaultRules FRules;
};

} // namespace pelto::vendor

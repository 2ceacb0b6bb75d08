#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace pelto::test {

class TestCertificate;

// The local vendor server (tools/vendor-server), started on a free 127.0.0.1 port for
// the lifetime of this object. Typical use:
//
//   test::VendorServer server;                 // serves the demo content
//   server.UseAsVendor();                      // every server address points at it
//   server.AddFault("/airspace/airspaces.txt", "status=500&times=1");
//   ... code under test ...
//   EXPECT_EQ(server.Requests()[0], "GET /airspace/airspaces.txt -");
class VendorServer {
  public:
    // Serves Root; by default the demo content shipped with the server.
    explicit VendorServer(const std::string& Root = DemoContentFolder());
    // Also serves the same over https with Certificate (see TlsUrl).
    explicit VendorServer(const TestCertificate& Certificate,
                          const std::string& Root = DemoContentFolder());
    ~VendorServer();
    VendorServer(const VendorServer&) = delete;
    VendorServer& operator=(const VendorServer&) = delete;

    int Port() const { return FPort; }
    // "http://127.0.0.1:<port>" followed by Path.
    std::string Url(const std::string& Path = "") const;
    // "https://127.0.0.1:<tls port>" followed by Path; only with a certificate.
    std::string TlsUrl(const std::string& Path = "") const;

    // Adds a fault for Path (exact, or a prefix ending in '*'). Options are the server's
    // query parameters: cut=N, ignore_range=1, range_start=N, range_length=N (a partial
    // answer of at most N bytes), partial_always=1 (206 also without a range), status=N,
    // body=HTML (with status; empty: no body; 3xx statuses carry no Location; type=TYPE
    // its content type instead of "text/html"), stall_ms=N,
    // stall_after=N, drip_ms=N (one body byte every N ms), drip_bytes=N (N bytes at a time
    // instead), redirect=LOCATION, redirect_status=N, no_length=1, method=GET|HEAD, skip=N,
    // times=N, portal=1 (200 and a login page to everything, ranged or not; body=HTML
    // replaces the page, type=TYPE its content type "text/html").
    void AddFault(const std::string& Path, const std::string& Options);
    // The version list names Version as the program's current one (the demo content names
    // this build's own, 1.6), until Clear.
    void OfferProgramVersion(const std::string& Version);
    // Removes all faults and forgets the requests so far.
    void Clear();
    // Requests so far, one "METHOD path range" each ("-" without a range).
    std::vector<std::string> Requests() const;

    // Points every configured server address (PELTO_VENDOR_URL) at this server until it
    // is destroyed.
    void UseAsVendor();

    static std::string DemoContentFolder();
    static std::string ExecutablePath();

  private:
    void Launch(const std::string& Root, const TestCertificate* Certificate);
    std::string Control(const std::string& PathAndQuery) const;

    pid_t FPid = -1;
    int FPort = 0;
    int FTlsPort = 0;
    bool FExported = false;
    bool FHadVendorUrl = false;
    std::string FSavedVendorUrl;
};

// Percent-encodes a value for the query of AddFault.
std::string UrlEncode(const std::string& Text);

} // namespace pelto::test

/*
 * Runs the vendor server program as a child process on loopback ports and steers it through HTTP
 * paths below /_control. Launch asks for port 0 and learns the real ports from the address lines
 * the server prints; Url and TlsUrl are built from them. Faults, clearing and the request list go
 * through Control, which opens a connection for each call. UseAsVendor exports the address in this
 * process's environment, and the destructor puts the variable back before it ends the child.
 */
#include "tests/support/VendorServer.h"

#include "net/http/Url.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestCertificate.h"

#include <arpa/inet.h>
#include <cctype>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace pelto::test {
namespace {

constexpr const char* VendorUrlVariable = "PELTO_VENDOR_URL";

// Reads the first Count lines the server prints: its addresses.
// The port at the end of an address line; 0 when there is none.
} // namespace

std::string UrlEncode(const std::string& Text) {
    // Each path segment as the client escapes it; the separators stay.
    std::string result;
    size_t start = 0;
    // For "/x/y" the loop emits the empty segment and "x", each with its slash, and the return
    // adds "y". Text without a slash skips the loop.
    for (size_t slash; (slash = Text.find('/', start)) != std::string::npos; start = slash + 1)
        result += EscapeUrlSegment(Text.substr(start, slash - start)) + '/';
    return result + EscapeUrlSegment(Text.substr(start));
}

std::string VendorServer::DemoContentFolder() {
    return std::string(PELTO_TEST_DATA_DIR) + "/../../tools/vendor-server/demo";
}

std::string VendorServer::ExecutablePath() {
    return std::string(PELTO_BINARY_DIR) + "/tools/vendor-server/pelto-vendor-server";
}

VendorServer::VendorServer(const std::string& Root) {
    Launch(Root, nullptr);
}

VendorServer::VendorServer(const TestCertificate& Certificate, const std::string& Root) {
    Launch(Root, &Certificate);
}

void VendorServer::Launch(const std::string& Root, const TestCertificate* Certificate) {
    const std::string program = ExecutablePath();
    // Port 0 lets the system choose a free port, so servers of parallel tests do not collide.
    std::vector<std::string> arguments = {program, "--root", Root, "--port", "0"};
    if (Certificate)
        arguments.insert(arguments.end(),
                         {"--tls", Certificate->CertFile(), Certificate->KeyFile()});
    // The count of lines to wait for matches the indexes read below: the plain address first, then
    // the TLS one when there is a certificate.
    const StartedServer server =
        StartServer(arguments, Certificate ? 2 : 1, std::chrono::seconds(10));
    FPid = server.Pid;
    const std::vector<std::string>& addresses = server.Lines;
    FPort = PortOf(addresses[0]);
    FTlsPort = Certificate ? PortOf(addresses[1]) : 0;
    // The destructor does not run for an object whose constructor throws, so the child is ended
    // and reaped here.
    if (FPort <= 0 || (Certificate && FTlsPort <= 0)) {
        ::kill(FPid, SIGTERM);
        ::waitpid(FPid, nullptr, 0);
        throw std::runtime_error("vendor server did not start: " + program);
    }
}

VendorServer::~VendorServer() {
    if (FExported) {
        // A variable that was unset is told apart from one that was set but empty.
        if (FHadVendorUrl)
            ::setenv(VendorUrlVariable, FSavedVendorUrl.c_str(), 1);
        else
            ::unsetenv(VendorUrlVariable);
    }
    // Waiting after the signal reaps the child, so no zombie is left and its ports are closed on
    // return.
    if (FPid > 0) {
        ::kill(FPid, SIGTERM);
        ::waitpid(FPid, nullptr, 0);
    }
}

std::string VendorServer::Url(const std::string& Path) const {
    return "http://127.0.0.1:" + std::to_string(FPort) + Path;
}

std::string VendorServer::TlsUrl(const std::string& Path) const {
    // Meaningful only with a certificate; otherwise FTlsPort is 0.
    return "https://127.0.0.1:" + std::to_string(FTlsPort) + Path;
}

void VendorServer::AddFault(const std::string& Path, const std::string& Options) {
    // Path is escaped here, but Options goes in as it is, so its values must already be encoded.
    // "/a" with "status=404" asks for path=/a&status=404.
    const std::string answer =
        Control("/_control/fault?path=" + UrlEncode(Path) + (Options.empty() ? "" : "&" + Options));
    // Control drops the status line, so the body is the only sign of success.
    if (answer != "ok\n")
        throw std::invalid_argument("vendor server refused the fault: " + Options);
}

void VendorServer::OfferProgramVersion(const std::string& Version) {
    std::ifstream file(DemoContentFolder() + "/current_versions.tmpl", std::ios::binary);
    // A file that cannot be opened leaves the list empty, which the search for the key below turns
    // into an exception.
    std::string list((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::string key = "current_version_peltotray = \"";
    const size_t start = list.find(key);
    if (start == std::string::npos)
        throw std::runtime_error("the demo's version list names no program version");
    // The value runs from behind the opening quote to the next quote. In current_version_peltotray
    // = "1.5" the three characters 1.5 are replaced, and Version may have another length.
    const size_t value = start + key.size();
    list.replace(value, list.find('"', value) - value, Version);
    // Served as the file is, as text: a version list declared a web page is none.
    AddFault("/current_versions.tmpl", "status=200&type=text/plain&body=" + UrlEncode(list));
}

void VendorServer::Clear() {
    Control("/_control/clear");
}

std::vector<std::string> VendorServer::Requests() const {
    std::vector<std::string> lines;
    std::istringstream text(Control("/_control/requests"));
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

void VendorServer::UseAsVendor() {
    // Saved on the first call only; a second call would otherwise record this server's own address
    // as the one to restore.
    if (!FExported) {
        if (const char* saved = std::getenv(VendorUrlVariable)) {
            FHadVendorUrl = true;
            FSavedVendorUrl = saved;
        }
        FExported = true;
    }
    ::setenv(VendorUrlVariable, Url().c_str(), 1);
}

// A plain HTTP/1.0 exchange over a socket of its own, independent of the client under test.
std::string VendorServer::Control(const std::string& PathAndQuery) const {
    // Close-on-exec keeps programs started meanwhile from inheriting the connection.
    const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(FPort));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string response;
    if (::connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        const std::string request = "GET " + PathAndQuery + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
        // MSG_NOSIGNAL turns a connection the server has closed into an error instead of a SIGPIPE
        // that would end the test process. A request sent only in part counts as failed.
        if (::send(handle, request.data(), request.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            // Under HTTP/1.0 the server closes the connection after its answer, so end of file
            // marks the end of the body and no length needs parsing.
            for (ssize_t got; (got = ::recv(handle, buffer, sizeof buffer, 0)) > 0;)
                response.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(handle);
    // Failures to connect, send or receive a full header all end up here, because none of them
    // leaves the blank line in response. The socket is already closed when this throws. An answer
    // with an empty body is valid and returns an empty string.
    const size_t body = response.find("\r\n\r\n");
    if (body == std::string::npos)
        throw std::runtime_error("vendor server did not answer " + PathAndQuery);
    return response.substr(body + 4);
}

} // namespace pelto::test

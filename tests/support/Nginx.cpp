#include "tests/support/Nginx.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/LocalPort.h"
#include "tests/support/WaitUntil.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace pelto::test {
namespace {

constexpr const char* Program = "/usr/sbin/nginx";
// The package's table, so that files come with the content types a real site gives them.
constexpr const char* MimeTypes = "/etc/nginx/mime.types";

std::string Config(const std::string& Folder, const std::string& Root, int Port,
                   const std::string& ServerLines) {
    std::string text = "daemon off;\nmaster_process on;\nworker_processes 1;\n";
    // As root the workers would drop to an account that cannot read the test's folders.
    if (::geteuid() == 0)
        text += "user root root;\n";
    text += "pid " + Folder + "/nginx.pid;\nlock_file " + Folder + "/nginx.lock;\nerror_log " +
            Folder + "/error.log info;\nevents { worker_connections 64; }\nhttp {\n";
    if (std::filesystem::exists(MimeTypes))
        text += "  include " + std::string(MimeTypes) + ";\n";
    text += "  default_type application/octet-stream;\n"
            "  log_format tests '$request_method\\t$request_uri\\t$status\\t$http_range\\t"
            "$http_if_range\\t$body_bytes_sent';\n"
            "  access_log " +
            Folder + "/access.log tests;\n";
    for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
        text += "  " + std::string(kind) + "_temp_path " + Folder + "/temp/" + kind + ";\n";
    text += "  server {\n    listen 127.0.0.1:" + std::to_string(Port) + ";\n    root " + Root +
            ";\n    index index.xml index.html;\n    " + ServerLines + "\n  }\n}\n";
    return text;
}

bool Exited(pid_t Pid) {
    return ::waitpid(Pid, nullptr, WNOHANG) == Pid;
}

// A header as the client sent it: nginx logs a quote, a backslash and a byte outside
// printable ASCII as \xHH.
std::string OrEmpty(const std::string& Field) {
    if (Field == "-")
        return "";
    std::string text;
    for (size_t i = 0; i < Field.size(); ++i) {
        if (Field.compare(i, 2, "\\x") == 0 && i + 3 < Field.size() &&
            std::isxdigit(static_cast<unsigned char>(Field[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(Field[i + 3]))) {
            text += static_cast<char>(std::stoi(Field.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            text += Field[i];
        }
    }
    return text;
}

} // namespace

bool Nginx::Installed() {
    return ::access(Program, X_OK) == 0;
}

Nginx::Nginx(const std::string& Root, const std::string& ServerLines) {
    std::filesystem::create_directories(FFolder.Path() + "/temp");
    // The free port may be taken before nginx binds it: then another one.
    for (int attempt = 0; attempt < 3; ++attempt)
        if (Start(Root, ServerLines))
            return;
    throw std::runtime_error("nginx did not start: " + ErrorLog());
}

bool Nginx::Start(const std::string& Root, const std::string& ServerLines) {
    FPort = FreePort();
    const std::string config =
        FFolder.WriteFile("nginx.conf", Config(FFolder.Path(), Root, FPort, ServerLines));
    FPid = StartServer({Program, "-e", FFolder.Path() + "/error.log", "-p", FFolder.Path() + "/",
                        "-c", config},
                       0, std::chrono::milliseconds(0))
               .Pid;
    bool exited = false;
    const bool up = FPort > 0 && WaitUntil(
                                     [this, &exited] {
                                         exited = Exited(FPid);
                                         return exited || Accepts(FPort);
                                     },
                                     std::chrono::seconds(20));
    if (up && !exited)
        return true;
    if (!exited)
        Stop();
    FPid = -1;
    return false;
}

void Nginx::Stop() {
    if (FPid > 0) {
        ::kill(FPid, SIGTERM);
        ::waitpid(FPid, nullptr, 0);
    }
}

Nginx::~Nginx() {
    Stop();
}

std::string Nginx::Url(const std::string& Path) const {
    return "http://127.0.0.1:" + std::to_string(FPort) + Path;
}

std::vector<NginxRequest> Nginx::Requests() const {
    std::vector<NginxRequest> requests;
    std::istringstream log(ReadFile(FFolder.Path() + "/access.log"));
    for (std::string line; std::getline(log, line);) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');)
            fields.push_back(cell);
        if (fields.size() != 6)
            continue;
        requests.push_back({fields[0], fields[1], std::atoi(fields[2].c_str()), OrEmpty(fields[3]),
                            OrEmpty(fields[4]), std::atoll(fields[5].c_str())});
    }
    return requests;
}

std::string Nginx::ErrorLog() const {
    return ReadFile(FFolder.Path() + "/error.log");
}

} // namespace pelto::test

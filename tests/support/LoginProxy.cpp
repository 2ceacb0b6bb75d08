#include "tests/support/LoginProxy.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/WaitUntil.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace pelto::test {
namespace {

constexpr const char* Program = "/usr/bin/tinyproxy";

sockaddr_in Loopback(int Port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(Port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A port that was free a moment ago: tinyproxy takes its port from its configuration.
int FreePort() {
    const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    const bool bound = handle >= 0 &&
                       ::bind(handle, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                       ::getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (handle >= 0)
        ::close(handle);
    return bound ? ntohs(address.sin_port) : 0;
}

bool Accepts(int Port) {
    const int handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (handle < 0)
        return false;
    sockaddr_in address = Loopback(Port);
    const bool connected =
        ::connect(handle, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(handle);
    return connected;
}

} // namespace

bool LoginProxy::Installed() {
    return ::access(Program, X_OK) == 0;
}

LoginProxy::LoginProxy(const std::string& User, const std::string& Password) {
    FPort = FreePort();
    const std::string config = FFolder.WriteFile(
        "tinyproxy.conf", "Port " + std::to_string(FPort) +
                              "\nListen 127.0.0.1\nTimeout 60\nBasicAuth " + User + " " + Password +
                              "\nAllow 127.0.0.1\nMaxClients 20\nLogFile \"" + FFolder.Path() +
                              "/tinyproxy.log\"\n"
                              "LogLevel Info\n");
    FPid = StartServer({Program, "-d", "-c", config}, 0, std::chrono::milliseconds(0)).Pid;
    if (FPort <= 0 || !WaitUntil([this] { return Accepts(FPort); }, std::chrono::seconds(20))) {
        ::kill(FPid, SIGTERM);
        ::waitpid(FPid, nullptr, 0);
        throw std::runtime_error("tinyproxy did not start: " + Log());
    }
}

LoginProxy::~LoginProxy() {
    if (FPid > 0) {
        ::kill(FPid, SIGTERM);
        ::waitpid(FPid, nullptr, 0);
    }
}

std::string LoginProxy::Address(const std::string& User, const std::string& Password) const {
    return "http://" + User + ":" + Password + "@127.0.0.1:" + std::to_string(FPort);
}

std::string LoginProxy::Log() const {
    return ReadFile(FFolder.Path() + "/tinyproxy.log");
}

} // namespace pelto::test

#include "tests/support/LoginProxy.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/LocalPort.h"
#include "tests/support/WaitUntil.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace pelto::test {
namespace {

constexpr const char* Program = "/usr/bin/tinyproxy";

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

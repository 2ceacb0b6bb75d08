#include "tests/support/SmtpRelay.h"

#include "tests/support/TestCertificate.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace pelto::test {
namespace {

std::string ScriptPath() {
    return std::string(PELTO_TEST_DATA_DIR) + "/../support/smtp_relay.py";
}

// The first line the relay prints: its address.
std::string ReadAddressLine(int Handle) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd entry{Handle, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[256];
        const ssize_t got = ::read(Handle, buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, static_cast<size_t>(got));
    }
    return text.substr(0, text.find('\n'));
}

std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> lines;
    std::istringstream stream(Text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

} // namespace

SmtpRelay::SmtpRelay(const TestCertificate& Certificate, const std::string& User,
                     const std::string& Password, const TOptions& Options) {
    std::vector<std::string> arguments = {"/usr/bin/python3",
                                          ScriptPath(),
                                          "--out",
                                          FOut.Path(),
                                          "--cert",
                                          Certificate.CertFile(),
                                          "--key",
                                          Certificate.KeyFile(),
                                          "--user",
                                          User,
                                          "--password",
                                          Password};
    if (Options.NoStartTls)
        arguments.push_back("--no-starttls");
    if (!Options.StallOnce.empty())
        arguments.insert(arguments.end(), {"--stall-once", Options.StallOnce});
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t parent = ::getpid();
    FPid = ::fork();
    if (FPid == 0) {
        // The relay ends with the test, even when the test crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(1);
        ::dup2(output[1], STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(output[1]);
    if (FPid < 0) {
        ::close(output[0]);
        throw std::runtime_error("fork failed");
    }
    const std::string address = ReadAddressLine(output[0]);
    ::close(output[0]);
    const size_t colon = address.rfind(':');
    FPort = colon == std::string::npos ? 0 : std::atoi(address.c_str() + colon + 1);
    if (FPort <= 0) {
        ::kill(FPid, SIGTERM);
        ::waitpid(FPid, nullptr, 0);
        throw std::runtime_error("mail relay did not start (is python3-aiosmtpd installed?)");
    }
}

SmtpRelay::~SmtpRelay() {
    if (FPid > 0) {
        ::kill(FPid, SIGTERM);
        ::waitpid(FPid, nullptr, 0);
    }
}

std::vector<std::string> SmtpRelay::Events() const {
    return Lines(ReadFile(FOut.Path() + "/events.txt"));
}

std::vector<SmtpRelay::TMessage> SmtpRelay::Messages() const {
    std::vector<TMessage> messages;
    for (int number = 1;; ++number) {
        const std::string base = FOut.Path() + "/" + std::to_string(number);
        // The body is written last: a message counts once it is complete.
        if (!std::filesystem::exists(base + ".body"))
            break;
        TMessage message;
        for (const std::string& line : Lines(ReadFile(base + ".envelope"))) {
            if (line.rfind("from ", 0) == 0)
                message.From = line.substr(5);
            else if (line.rfind("rcpt ", 0) == 0)
                message.Recipients.push_back(line.substr(5));
        }
        message.Headers = ReadFile(base + ".headers");
        message.Body = ReadFile(base + ".body");
        messages.push_back(std::move(message));
    }
    return messages;
}

} // namespace pelto::test

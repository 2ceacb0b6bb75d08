/*
 * Runs a Python mail relay as a child process and reads back what it recorded as files in a
 * temporary folder. The constructor turns the options into command line arguments and takes the
 * port from the first line the child reports. Events() and Messages() read the folder anew on each
 * call, so they show what has been written by then. The destructor ends the child and reaps it.
 */
#include "tests/support/SmtpRelay.h"

#include "tests/support/ChildProcess.h"
#include "tests/support/TestCertificate.h"

#include <sys/wait.h>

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

std::vector<std::string> Lines(const std::string& Text) {
    std::vector<std::string> lines;
    std::istringstream stream(Text);
    // A final newline adds no empty entry: "a\nb\n" gives two lines, and an empty text gives none.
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
    // StallSeconds is passed on only together with StallOnce; alone it has no effect.
    if (!Options.StallOnce.empty())
        arguments.insert(arguments.end(), {"--stall-once", Options.StallOnce, "--stall-seconds",
                                           std::to_string(Options.StallSeconds)});
    if (!Options.Reflect.empty())
        arguments.insert(arguments.end(), {"--reflect", Options.Reflect});
    const StartedServer server = StartServer(arguments, 1, std::chrono::seconds(20));
    FPid = server.Pid;
    FPort = PortOf(server.Lines[0]);
    if (FPort <= 0) {
        ::kill(FPid, SIGTERM);
        ::waitpid(FPid, nullptr, 0);
        // No destructor runs for an object whose constructor throws, so the child has to be ended
        // and reaped here.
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
    // Files are numbered from 1 without gaps being skipped: with 1.body, 2.body and 4.body
    // present, two messages are returned.
    for (int number = 1;; ++number) {
        const std::string base = FOut.Path() + "/" + std::to_string(number);
        // The body is written last: a message counts once it is complete.
        if (!std::filesystem::exists(base + ".body"))
            break;
        TMessage message;
        for (const std::string& line : Lines(ReadFile(base + ".envelope"))) {
            // rfind with position 0 tests for a prefix. Both keywords are five characters long
            // with their space, so "from a@b" leaves "a@b".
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

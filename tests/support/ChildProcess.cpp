/*
 * Starts helper servers for tests and prepares the string arrays that exec calls take. StartServer
 * forks a child whose standard output is a pipe, then ReadLines polls that pipe until enough
 * lines, the time limit or the end of output is reached.
 */
#include "tests/support/ChildProcess.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <unistd.h>

extern char** environ;

namespace pelto::test {

std::vector<std::string> MergedEnvironment(const std::map<std::string, std::string>& Extra) {
    std::map<std::string, std::string> extra = Extra;
    // insert leaves an existing entry alone, so a caller's PELTO_SYSTEM_MEDIA=1 wins over this
    // default.
    extra.insert({"PELTO_SYSTEM_MEDIA", "0"});
    std::vector<std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        if (!extra.contains(text.substr(0, text.find('='))))
            merged.push_back(text);
    }
    for (const auto& [name, value] : extra)
        merged.push_back(name + "=" + value);
    return merged;
}

std::vector<char*> Pointers(std::vector<std::string>& Texts) {
    std::vector<char*> pointers;
    for (std::string& text : Texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

namespace {

std::vector<std::string> ReadLines(int Handle, size_t Count, std::chrono::milliseconds Limit) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + Limit;
    // Counts newlines rather than reads, since one read may bring half a line or several lines.
    while (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) < Count) {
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
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; lines.size() < Count && std::getline(stream, line);)
        lines.push_back(line);
    // Pads with empty strings, so callers may index Count lines even after a timeout. An
    // unfinished last line is returned as it stands.
    lines.resize(Count);
    return lines;
}

} // namespace

StartedServer StartServer(std::vector<std::string> Arguments, size_t LineCount,
                          std::chrono::milliseconds Limit) {
    // Built before the fork, because allocating memory in the child of a multi-threaded process
    // can deadlock.
    std::vector<char*> argv = Pointers(Arguments);
    int output[2];
    // Both ends close on exec; the copy that dup2 puts on standard output does not carry the flag
    // and stays open.
    if (::pipe2(output, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t parent = ::getpid();
    StartedServer server;
    server.Pid = ::fork();
    if (server.Pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would come, so the child compares
        // its parent's id with the one noted before the fork.
        if (::getppid() != parent)
            ::_exit(1);
        ::dup2(output[1], STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(output[1]);
    if (server.Pid < 0) {
        ::close(output[0]);
        throw std::runtime_error("fork failed");
    }
    server.Lines = ReadLines(output[0], LineCount, Limit);
    ::close(output[0]);
    return server;
}

int PortOf(const std::string& Address) {
    const size_t colon = Address.rfind(':');
    return colon == std::string::npos ? 0 : std::atoi(Address.c_str() + colon + 1);
}

} // namespace pelto::test

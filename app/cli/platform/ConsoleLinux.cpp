/*
 * Answers the console's questions with plain POSIX calls; the arguments pass through without
 * conversion.
 */
#include "app/cli/platform/Console.h"

#include <cerrno>
#include <unistd.h>

namespace pelto::platform {

bool IsTerminal(std::FILE* Stream) {
    return ::isatty(::fileno(Stream)) == 1;
}

int64_t ReadStandardInput(char* Buffer, size_t Size) {
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, Buffer, Size);
        // A signal that interrupts the read before any byte came is no failure: read again.
        if (got < 0 && errno == EINTR)
            continue;
        return got < 0 ? -1 : static_cast<int64_t>(got);
    }
}

void PrepareConsole() {}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

} // namespace pelto::platform

/*
 * Runs a shell command through popen and returns its merged output and exit status.
 */
#include "tests/support/RunTool.h"

#include <cstdio>
#include <sys/wait.h>

namespace pelto::test {

ToolResult RunTool(const std::string& CommandLine) {
    ToolResult result;
    FILE* pipe = ::popen((CommandLine + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    char buffer[512];
    // Drains the pipe before pclose waits, so that long output cannot block the command.
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        result.Output.append(buffer, got);
    const int status = ::pclose(pipe);
    result.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace pelto::test

#pragma once

#include <string>

namespace pelto::test {

// What a system tool printed (standard output and error) and how it ended.
struct ToolResult {
    int Status = -1; // the exit status; -1 when it did not exit normally
    std::string Output;
    bool Ok() const { return Status == 0; }
};

// Runs CommandLine with /bin/sh, as a test's helper tools (losetup, mkfs, udisksctl) are run.
// Everything in it must be safe for the shell: the test's own paths and words.
ToolResult RunTool(const std::string& CommandLine);

} // namespace pelto::test

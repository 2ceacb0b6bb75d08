#pragma once

#include <chrono>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pelto::test {

// The test's own environment with Extra added; an entry of Extra replaces one of the same name.
// The media mounted on the machine stay out of sight (PELTO_SYSTEM_MEDIA=0) unless Extra
// names PELTO_SYSTEM_MEDIA.
std::vector<std::string> MergedEnvironment(const std::map<std::string, std::string>& Extra);

// The null-terminated pointer array that exec takes, over Texts (which must outlive it).
std::vector<char*> Pointers(std::vector<std::string>& Texts);

// A server the test started that announces itself on its standard output.
struct StartedServer {
    pid_t Pid = -1;
    std::vector<std::string> Lines; // the first lines it printed; empty ones when it did not
};

// Starts Arguments (the program's full path first) with its standard output on a pipe, and
// reads up to LineCount lines of it within Limit. The child ends with the test, even when the
// test crashes. Throws when it cannot be started.
StartedServer StartServer(std::vector<std::string> Arguments, size_t LineCount,
                          std::chrono::milliseconds Limit);

// The port at the end of an address such as http://127.0.0.1:8080; 0 when there is none.
int PortOf(const std::string& Address);

} // namespace pelto::test

/*
 * Changes this process's environment through the POSIX calls.
 */
#include "tests/support/platform/Environment.h"

#include <cstdlib>

namespace pelto::test {

// The 1 replaces an existing value; an empty Value leaves the variable set but empty.
bool SetVariable(const std::string& Name, const std::string& Value) {
    return ::setenv(Name.c_str(), Value.c_str(), 1) == 0;
}

void UnsetVariable(const std::string& Name) {
    ::unsetenv(Name.c_str());
}

} // namespace pelto::test

#include "tests/support/platform/Environment.h"

#include <cstdlib>

namespace pelto::test {

void SetVariable(const std::string& Name, const std::string& Value) {
    ::setenv(Name.c_str(), Value.c_str(), 1);
}

void UnsetVariable(const std::string& Name) {
    ::unsetenv(Name.c_str());
}

} // namespace pelto::test

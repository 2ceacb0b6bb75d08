#include "tests/support/platform/Environment.h"

#include "foundation/platform/WideText.h"

#include <cstdlib>

namespace pelto::test {

// The C runtime's call, so that both getenv and the system's own environment (which child
// processes inherit) see the change; an empty value removes the variable.
bool SetVariable(const std::string& Name, const std::string& Value) {
    return _wputenv_s(platform::WideFromUtf8(Name).c_str(),
                      platform::WideFromUtf8(Value).c_str()) == 0;
}

void UnsetVariable(const std::string& Name) {
    _wputenv_s(platform::WideFromUtf8(Name).c_str(), L"");
}

} // namespace pelto::test

#pragma once

#include <string>

namespace pelto::test {

// The test program's own environment, which the program under test reads its switches from.
// True when the variable was set.
bool SetVariable(const std::string& Name, const std::string& Value);
void UnsetVariable(const std::string& Name);

} // namespace pelto::test

#pragma once

#include <string>

namespace pelto::platform {

// The folder of the running program file, without a trailing separator; empty when the
// system cannot tell it.
std::string ProgramFolder();

} // namespace pelto::platform

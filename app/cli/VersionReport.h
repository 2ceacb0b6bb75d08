#pragma once

#include <string>

namespace pelto {

// Prints the version resource of an executable as identification reads it, for users and
// support. Returns the process exit code: 0 when identified, 1 otherwise.
int PrintVersionReport(const std::string& FileName);

} // namespace pelto

#pragma once

#include <string>

namespace pelto::platform {

// The system's own words for an error code of the Windows calls (GetLastError), in English
// where the system has them, for log lines; "error N" when it has none. Windows only.
std::string SystemErrorText(unsigned long Code);

} // namespace pelto::platform

#pragma once

namespace pelto::platform {

// The system's number of the calling thread, as tools that list threads show it (for log
// lines that tell threads apart).
int CurrentThreadId();

} // namespace pelto::platform

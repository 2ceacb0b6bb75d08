#pragma once

#include "app/cli/Options.h"

#include <cstdio>

namespace pelto::cli {

// pelto-cli --report: mails the problem report of Options as the window does, showing the
// progress of the exchange on Out. Returns the exit status: 0 sent, 1 not sent, 2 the
// address or the name cannot go into a mail (or the message file cannot be read),
// 6 problem reports are not set up.
int RunReportCommand(const TCliOptions& Options, std::FILE* Out, std::FILE* Err);

} // namespace pelto::cli

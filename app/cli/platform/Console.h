#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace pelto::platform {

// Whether Stream writes to a terminal (a person reads it), not to a file or a pipe.
bool IsTerminal(std::FILE* Stream);

// One read of standard input into Buffer: the bytes read, 0 at its end, -1 on failure.
int64_t ReadStandardInput(char* Buffer, size_t Size);

} // namespace pelto::platform

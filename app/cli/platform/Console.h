#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace pelto::platform {

// Whether Stream writes to a terminal (a person reads it), not to a file or a pipe.
bool IsTerminal(std::FILE* Stream);

// One read of standard input into Buffer: the bytes read, 0 at its end, -1 on failure.
int64_t ReadStandardInput(char* Buffer, size_t Size);

// Readies the terminal for the program's UTF-8 output and its control sequences; call it
// first. Nothing where the terminal takes them as they are.
void PrepareConsole();

// The program's arguments as UTF-8 texts, its name first; argc and argv are main's.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

} // namespace pelto::platform

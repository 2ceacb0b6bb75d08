#pragma once

namespace pelto::platform {

// Opens a library of the system by its soname, for what a program's start should not wait
// for. It stays loaded, and its symbols never take the place of the program's own. Null,
// and a line in the log, when it cannot be opened.
void* OpenSystemLibrary(const char* Soname);

// The address of Name in Library (from OpenSystemLibrary(Soname)); null, and a line in the
// log, when the library lacks it.
void* LibrarySymbol(void* Library, const char* Soname, const char* Name);

} // namespace pelto::platform

#pragma once

// What the emulator asks of the computer it runs on: the event of a connection request, the
// local files that play the device's, and the switches in the environment. One back end per
// system (LocalSystemLinux.cpp, LocalSystemWindows.cpp).

#include "device/platform/RapiApi.h"

#include <cstdint>
#include <optional>
#include <string>

namespace pelto::rapiemu {

// A connection request's event, in the form the caller's record takes; RAPI_NO_EVENT when
// none could be made. Signalled once, closed by the request's end.
RAPI_EVENT MakeConnectionEvent();
void SignalConnectionEvent(RAPI_EVENT Event);
void CloseConnectionEvent(RAPI_EVENT Event);

// An open local file; -1 for none.
using TLocalFile = intptr_t;

// Opens Path (UTF-8) for reading, writing or both, with a disposition of the interface
// (RAPI_CREATE_NEW ...); -1 on failure or an unknown disposition.
TLocalFile OpenLocalFile(const std::string& Path, bool Read, bool Write, uint32_t Disposition);
// Bytes done, or -1 on failure.
int64_t ReadLocalFile(TLocalFile File, void* Buffer, uint32_t Count);
int64_t WriteLocalFile(TLocalFile File, const void* Buffer, uint32_t Count);
// Moves the position (Method: RAPI_FILE_BEGIN, _CURRENT, _END); the new one, or -1.
int64_t SeekLocalFile(TLocalFile File, int64_t Distance, uint32_t Method);
// The file's size, or -1.
int64_t LocalFileSize(TLocalFile File);
void CloseLocalFile(TLocalFile File);

// A local path is a folder, a file, or nothing.
enum class TLocalKind { None, File, Folder };
TLocalKind LocalKindOf(const std::string& Path);
bool DeleteLocalFile(const std::string& Path);
bool MakeLocalFolder(const std::string& Path);

// Has Done run on the calling thread when it ends; one function per thread, given once.
void WhenThreadEnds(void (*Done)());

// A switch of the environment as UTF-8; nullopt when it is not set.
std::optional<std::string> EnvironmentValue(const char* Name);

} // namespace pelto::rapiemu

#pragma once

// What the Windows back ends of the file corners share. Included by *Windows.cpp only.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace pelto::platform {

// A HANDLE closed on every way out; INVALID_HANDLE_VALUE holds none (CreateFileW's failure).
class TNativeHandle {
  public:
    TNativeHandle() = default;
    explicit TNativeHandle(HANDLE Handle) : FHandle(Handle) {}
    TNativeHandle(TNativeHandle&& Other) noexcept
        : FHandle(std::exchange(Other.FHandle, INVALID_HANDLE_VALUE)) {}
    TNativeHandle& operator=(TNativeHandle&& Other) noexcept {
        if (this != &Other) {
            Close();
            FHandle = std::exchange(Other.FHandle, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    TNativeHandle(const TNativeHandle&) = delete;
    TNativeHandle& operator=(const TNativeHandle&) = delete;
    ~TNativeHandle() { Close(); }

    bool Valid() const { return FHandle != INVALID_HANDLE_VALUE && FHandle != nullptr; }
    HANDLE Get() const { return FHandle; }
    HANDLE Release() { return std::exchange(FHandle, INVALID_HANDLE_VALUE); }
    bool Close() noexcept {
        if (!Valid())
            return true;
        return CloseHandle(std::exchange(FHandle, INVALID_HANDLE_VALUE)) != 0;
    }

  private:
    HANDLE FHandle = INVALID_HANDLE_VALUE;
};

// The wide form of a UTF-8 path, as the W calls take it.
std::wstring WidePath(const std::string& Path);

// A path the system gave in UTF-16, as the program writes paths: UTF-8, '/' between its
// parts (the Windows calls take either separator).
std::string Utf8PathFromWide(std::wstring_view Wide);

// Whether Path names a device rather than a file: the device namespace ("\\.\PhysicalDrive0",
// "\\.\pipe\x", "\\?\GLOBALROOT\..."), or a DOS device name in its last part ("NUL",
// "COM1.txt", "CONIN$"), which Windows opens as the device in any folder. Opening one has
// effects of its own (a pipe's server is connected, a port's lines change), so such a name
// is refused before any call touches it.
bool NamesDevice(const std::string& Path);

// Opens what Path names without any access to its content (attributes, identity, times),
// sharing everything, folders too; through a link at its end only when FollowLink is set.
// Device names are refused (invalid handle, ERROR_BAD_PATHNAME).
TNativeHandle OpenForQuery(const std::string& Path, bool FollowLink);

// Whether an entry of Dacl that applies to the object itself lets anyone but Owner, the
// user running the program, the system or the administrators (who may read anything
// anyway, as root may on Linux) have one of Rights. A null list lets everyone in.
bool OthersAllowed(const ACL* Dacl, PSID Owner, ACCESS_MASK Rights);

// The security identifier of the user running the program; null when it cannot be told.
// Kept for the program's life.
PSID CurrentUserSid();

// FILETIME units (100 ns since 1601) as ns since the Unix epoch.
int64_t UnixNanoseconds(int64_t FileTime);

} // namespace pelto::platform

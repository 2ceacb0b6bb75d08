/*
 * Makes Wine show a folder as a removable drive and tells the program's notice windows that a
 * device came or went. The tool passes its folder through UnixPathOf, writes the label and serial
 * files into it, and then has the mount manager map it to a letter. SendDeviceNotice does not
 * depend on any of that: it builds the broadcast by hand and sends it to each matching window,
 * whether or not a drive was defined. Nothing is kept here between calls.
 */
#include "WineDrives.h"

#include "device/platform/NoticeWindowWindows.h"
#include "foundation/platform/WideText.h"

#include <winioctl.h>
#define WINE_MOUNTMGR_EXTENSIONS
#include <wine/windows/ddk/mountmgr.h>

#include <cstring>
#include <cwctype>
#include <vector>

namespace pelto::winetest {
namespace {

// Wine's own exports of kernel32, bound by name: Windows has neither.
template <typename TFunction> TFunction WineFunction(const char* Name) {
    // GetProcAddress gives null where kernel32 lacks the export, so callers must test the result
    // before calling it.
    return reinterpret_cast<TFunction>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), Name)));
}

bool WriteWholeFile(const std::string& UnixPath, const std::string& Text) {
    const auto dosName = WineFunction<LPWSTR(CDECL*)(LPCSTR)>("wine_get_dos_file_name");
    // Wine allocates the converted name on the process heap; it is ours to free, and is freed
    // before the handle is checked so that no path leaks it.
    LPWSTR path = dosName ? dosName(UnixPath.c_str()) : nullptr;
    if (!path)
        return false;
    HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ::HeapFree(::GetProcessHeap(), 0, path);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    // A short write counts as a failure too, not only a call that reports one.
    const bool ok =
        ::WriteFile(file, Text.data(), static_cast<DWORD>(Text.size()), &written, nullptr) &&
        written == Text.size();
    ::CloseHandle(file);
    return ok;
}

// Travels through EnumWindows as its LPARAM: the first three fields select the windows and the
// message, Reached comes back as the count.
struct TNotice {
    WPARAM Event;
    DWORD VolumeMask;
    DWORD Process;
    int Reached;
};

// Returns TRUE on every path, because FALSE would end the enumeration and leave later windows
// without the notice.
BOOL CALLBACK SendToWindow(HWND Window, LPARAM Data) {
    wchar_t name[64] = {};
    if (!::GetClassNameW(Window, name, 64) || std::wcscmp(name, platform::NoticeWindowClass) != 0)
        return TRUE;
    auto* notice = reinterpret_cast<TNotice*>(Data);
    DWORD process = 0;
    ::GetWindowThreadProcessId(Window, &process);
    // Process 0 switches this filter off.
    if (notice->Process && process != notice->Process)
        return TRUE;
    // The structures may live on the stack because SendMessageW returns only after the window has
    // handled the message.
    if (notice->VolumeMask) {
        DEV_BROADCAST_VOLUME volume{};
        volume.dbcv_size = sizeof volume;
        volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
        volume.dbcv_unitmask = notice->VolumeMask;
        ::SendMessageW(Window, WM_DEVICECHANGE, notice->Event, reinterpret_cast<LPARAM>(&volume));
    } else {
        // GUID_DEVINTERFACE_USB_DEVICE, with a one-character name.
        DEV_BROADCAST_DEVICEINTERFACE_W device{};
        // The structure includes the first character of dbcc_name, zeroed here, so the name is an
        // empty, terminated string.
        device.dbcc_size = sizeof device;
        device.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        device.dbcc_classguid = {
            0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};
        ::SendMessageW(Window, WM_DEVICECHANGE, notice->Event, reinterpret_cast<LPARAM>(&device));
    }
    ++notice->Reached;
    return TRUE;
}

} // namespace

std::string UnixPathOf(const std::wstring& Path) {
    if (Path.starts_with(L"/"))
        return platform::Utf8FromWide(Path);
    const auto unixName = WineFunction<LPSTR(CDECL*)(LPCWSTR)>("wine_get_unix_file_name");
    LPSTR name = unixName ? unixName(Path.c_str()) : nullptr;
    if (!name)
        return {};
    // Copied first, since the buffer Wine returned is freed on the next line.
    std::string result = name;
    ::HeapFree(::GetProcessHeap(), 0, name);
    return result;
}

bool WriteVolumeFiles(const std::string& Folder, const std::wstring& Label,
                      const std::wstring& Serial, std::string& Error) {
    // An empty value skips its file and leaves one from an earlier call in place. The label goes
    // first, so it stays written when the serial fails.
    if (!Label.empty() &&
        !WriteWholeFile(Folder + "/.windows-label", platform::Utf8FromWide(Label) + "\n")) {
        Error = "cannot write the label";
        return false;
    }
    if (!Serial.empty() &&
        !WriteWholeFile(Folder + "/.windows-serial", platform::Utf8FromWide(Serial) + "\n")) {
        Error = "cannot write the serial";
        return false;
    }
    return true;
}

bool DefineRemovableDrive(wchar_t Letter, const std::string& Folder, std::string& Error) {
    // One block holds the structure, the path right behind it and a final zero: "/tmp/x" adds 6 +
    // 1 bytes. The zero fill supplies that terminator, and leaves the mount point offset 0 for an
    // empty Folder, which asks for removal.
    std::vector<char> input(sizeof(mountmgr_unix_drive) + Folder.size() + 1, 0);
    auto* drive = reinterpret_cast<mountmgr_unix_drive*>(input.data());
    drive->size = static_cast<ULONG>(input.size());
    drive->type = DRIVE_REMOVABLE;
    drive->letter = Letter;
    // The mount point is the Unix path, in the Unix encoding (UTF-8 here).
    if (!Folder.empty()) {
        // The offset counts from the start of the structure, not from the end of its fields.
        drive->mount_point_offset = static_cast<USHORT>(sizeof(mountmgr_unix_drive));
        std::memcpy(input.data() + sizeof(mountmgr_unix_drive), Folder.c_str(), Folder.size());
    }
    HANDLE manager =
        ::CreateFileW(MOUNTMGR_DOS_DEVICE_NAME, GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (manager == INVALID_HANDLE_VALUE) {
        Error = "no mount manager (not under Wine?)";
        return false;
    }
    DWORD returned = 0;
    const bool ok =
        ::DeviceIoControl(manager, IOCTL_MOUNTMGR_DEFINE_UNIX_DRIVE, input.data(),
                          static_cast<DWORD>(input.size()), nullptr, 0, &returned, nullptr) != 0;
    ::CloseHandle(manager);
    if (!ok) {
        Error = "the mount manager refused it (error " + std::to_string(::GetLastError()) + ")";
        return false;
    }
    // GetDriveTypeW wants the root with its backslash: 'e' becomes "E:\".
    const wchar_t root[] = {static_cast<wchar_t>(std::towupper(Letter)), L':', L'\\', 0};
    // An accepted request is not taken as proof: the drive type is read back through the ordinary
    // API. After a removal there is no drive to ask about.
    if (!Folder.empty() && ::GetDriveTypeW(root) != DRIVE_REMOVABLE) {
        Error = "the drive is not removable";
        return false;
    }
    return true;
}

int SendDeviceNotice(WPARAM Event, DWORD VolumeMask, DWORD Process) {
    TNotice notice{Event, VolumeMask, Process, 0};
    ::EnumWindows(SendToWindow, reinterpret_cast<LPARAM>(&notice));
    return notice.Reached;
}

} // namespace pelto::winetest

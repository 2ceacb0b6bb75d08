// A tool for the tests under Wine: makes a folder a removable drive letter at run time
// through Wine's mount manager, and delivers hand-made device-change notices to the
// program's hidden windows (Wine never sends a USB device-interface notice itself).
//
//   pelto-wine-device define E: FOLDER [LABEL [SERIAL]]   FOLDER is a Unix path
//   pelto-wine-device remove E:
//   pelto-wine-device notify arrival|removal              a USB device interface
//   pelto-wine-device notify volume-arrival|volume-removal E:
//
// Exit status 0 on success, 1 on a failure (said on standard error), 2 on a usage error,
// 3 when no window of the program is there to notify yet.

#include "device/platform/NoticeWindowWindows.h"

#include <winioctl.h>
#define WINE_MOUNTMGR_EXTENSIONS
#include <wine/windows/ddk/mountmgr.h>

#include <cstdio>
#include <cstring>
#include <cwctype>
#include <string>
#include <vector>

namespace {

std::string Narrow(const std::wstring& Text, UINT CodePage) {
    const int size =
        ::WideCharToMultiByte(CodePage, 0, Text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return {};
    std::string result(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CodePage, 0, Text.c_str(), -1, result.data(), size, nullptr, nullptr);
    result.pop_back();
    return result;
}

int Fail(const char* What) {
    std::fprintf(stderr, "pelto-wine-device: %s (error %lu)\n", What, ::GetLastError());
    return 1;
}

// "E:" or "e" to its lower-case letter; 0 when it is none.
wchar_t LetterOf(const wchar_t* Text) {
    const wchar_t letter = static_cast<wchar_t>(std::towlower(Text[0]));
    if (letter < L'a' || letter > L'z' || (Text[1] && (Text[1] != L':' || Text[2])))
        return 0;
    return letter;
}

// Writes Text as the file Name in the Unix folder, where Wine reads a drive's label and
// serial; the folder is reached through Wine's own name for it.
bool WriteWineFile(const std::string& Folder, const char* Name, const std::string& Text) {
    using TDosName = LPWSTR(CDECL*)(LPCSTR);
    const auto dosName = reinterpret_cast<TDosName>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (!dosName)
        return false;
    LPWSTR path = dosName((Folder + "/" + Name).c_str());
    if (!path)
        return false;
    HANDLE file = ::CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ::HeapFree(::GetProcessHeap(), 0, path);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok =
        ::WriteFile(file, Text.data(), static_cast<DWORD>(Text.size()), &written, nullptr) &&
        written == Text.size();
    ::CloseHandle(file);
    return ok;
}

// Defines (Folder not empty) or removes the drive Letter with the mount manager.
bool DefineDrive(wchar_t Letter, const std::string& Folder) {
    std::vector<char> input(sizeof(mountmgr_unix_drive) + Folder.size() + 1, 0);
    auto* drive = reinterpret_cast<mountmgr_unix_drive*>(input.data());
    drive->size = static_cast<ULONG>(input.size());
    drive->type = DRIVE_REMOVABLE;
    drive->letter = Letter;
    if (!Folder.empty()) {
        drive->mount_point_offset = static_cast<USHORT>(sizeof(mountmgr_unix_drive));
        std::memcpy(input.data() + sizeof(mountmgr_unix_drive), Folder.c_str(), Folder.size());
    }
    HANDLE manager =
        ::CreateFileW(MOUNTMGR_DOS_DEVICE_NAME, GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (manager == INVALID_HANDLE_VALUE)
        return false;
    DWORD returned = 0;
    const bool ok =
        ::DeviceIoControl(manager, IOCTL_MOUNTMGR_DEFINE_UNIX_DRIVE, input.data(),
                          static_cast<DWORD>(input.size()), nullptr, 0, &returned, nullptr) != 0;
    ::CloseHandle(manager);
    return ok;
}

int Define(wchar_t Letter, const std::wstring& Folder, const wchar_t* Label,
           const wchar_t* Serial) {
    // Wine takes the Unix path in the Unix encoding, UTF-8 here.
    const std::string folder = Narrow(Folder, CP_UTF8);
    if (folder.empty() || folder.front() != '/')
        return Fail("the folder must be a Unix path");
    if (Label && !WriteWineFile(folder, ".windows-label", Narrow(Label, CP_UTF8) + "\n"))
        return Fail("cannot write the label");
    if (Serial && !WriteWineFile(folder, ".windows-serial", Narrow(Serial, CP_UTF8) + "\n"))
        return Fail("cannot write the serial");
    if (!DefineDrive(Letter, folder))
        return Fail("the mount manager refused the drive");
    const wchar_t root[] = {static_cast<wchar_t>(std::towupper(Letter)), L':', L'\\', 0};
    if (::GetDriveTypeW(root) != DRIVE_REMOVABLE)
        return Fail("the drive is not removable");
    std::printf("%c: removable\n", static_cast<char>(std::towupper(Letter)));
    return 0;
}

struct TNotice {
    WPARAM Event;
    DWORD DeviceType;
    DWORD UnitMask;
};

BOOL CALLBACK SendToWindow(HWND Window, LPARAM Data) {
    wchar_t name[64] = {};
    if (!::GetClassNameW(Window, name, 64) || std::wcscmp(name, pelto::platform::NoticeWindowClass))
        return TRUE;
    auto* sent = reinterpret_cast<std::pair<const TNotice*, int>*>(Data);
    const TNotice& notice = *sent->first;
    if (notice.DeviceType == DBT_DEVTYP_VOLUME) {
        DEV_BROADCAST_VOLUME volume{};
        volume.dbcv_size = sizeof volume;
        volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
        volume.dbcv_unitmask = notice.UnitMask;
        ::SendMessageW(Window, WM_DEVICECHANGE, notice.Event, reinterpret_cast<LPARAM>(&volume));
    } else {
        DEV_BROADCAST_DEVICEINTERFACE_W device{};
        device.dbcc_size = sizeof device;
        device.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        device.dbcc_classguid = {
            0xA5DCBF10, 0x6530, 0x11D2, {0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED}};
        ::SendMessageW(Window, WM_DEVICECHANGE, notice.Event, reinterpret_cast<LPARAM>(&device));
    }
    ++sent->second;
    return TRUE;
}

int Notify(const std::wstring& What, const wchar_t* Drive) {
    TNotice notice{};
    const bool volume = What.starts_with(L"volume-");
    const std::wstring change = volume ? What.substr(7) : What;
    if (change == L"arrival")
        notice.Event = DBT_DEVICEARRIVAL;
    else if (change == L"removal")
        notice.Event = DBT_DEVICEREMOVECOMPLETE;
    else
        return 2;
    notice.DeviceType = volume ? DBT_DEVTYP_VOLUME : DBT_DEVTYP_DEVICEINTERFACE;
    if (volume) {
        const wchar_t letter = Drive ? LetterOf(Drive) : 0;
        if (!letter)
            return 2;
        notice.UnitMask = 1u << (letter - L'a');
    }
    std::pair<const TNotice*, int> sent{&notice, 0};
    ::EnumWindows(SendToWindow, reinterpret_cast<LPARAM>(&sent));
    std::printf("%d windows notified\n", sent.second);
    return sent.second > 0 ? 0 : 3;
}

} // namespace

int wmain(int Count, wchar_t** Arguments) {
    if (Count < 2)
        return 2;
    const std::wstring command = Arguments[1];
    if (command == L"define" && Count >= 4 && Count <= 6) {
        const wchar_t letter = LetterOf(Arguments[2]);
        return letter ? Define(letter, Arguments[3], Count > 4 ? Arguments[4] : nullptr,
                               Count > 5 ? Arguments[5] : nullptr)
                      : 2;
    }
    if (command == L"remove" && Count == 3) {
        const wchar_t letter = LetterOf(Arguments[2]);
        if (!letter)
            return 2;
        return DefineDrive(letter, {}) ? 0 : Fail("the mount manager kept the drive");
    }
    if (command == L"notify" && (Count == 3 || Count == 4))
        return Notify(Arguments[2], Count == 4 ? Arguments[3] : nullptr);
    return 2;
}

#pragma once

// Under Wine: a folder made a removable drive letter through Wine's mount manager, and
// hand-made device-change notices for the program's hidden windows. For the tests and the
// pelto-wine-device tool; Windows builds only.

#include <windows.h>

#include <string>

namespace pelto::winetest {

// Wine's Unix path of a Windows path, or a Unix path as it is; empty when Wine knows none.
std::string UnixPathOf(const std::wstring& Path);

// Writes where Wine reads a drive's label and serial (hexadecimal), in the Unix Folder;
// an empty value writes nothing. False with the reason in Error.
bool WriteVolumeFiles(const std::string& Folder, const std::wstring& Label,
                      const std::wstring& Serial, std::string& Error);

// Makes the Unix Folder the removable drive Letter ('a' to 'z'), at once; an empty Folder
// removes the drive. False with the reason in Error.
bool DefineRemovableDrive(wchar_t Letter, const std::string& Folder, std::string& Error);

// Sends WM_DEVICECHANGE with Event (DBT_DEVICEARRIVAL ...) to the hidden notice windows of
// the process Process (0: of every process): a USB device-interface broadcast, or with a
// VolumeMask (bit 0: A) a volume broadcast. The number of windows it reached.
int SendDeviceNotice(WPARAM Event, DWORD VolumeMask = 0, DWORD Process = 0);

} // namespace pelto::winetest

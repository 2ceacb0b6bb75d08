// Plays, under Wine, what a Windows computer does when a Pelto is plugged in (README.md):
//
//   pelto-wine-device define E: FOLDER [LABEL [SERIAL]]   FOLDER: a Unix or Windows path
//   pelto-wine-device remove E:
//   pelto-wine-device notify arrival|removal              a USB device interface
//   pelto-wine-device notify volume-arrival|volume-removal E:
//
// Exit status 0 on success, 1 on a failure (said on standard error), 2 on a usage error,
// 3 when no window of the program is there to notify yet.

#include "WineDrives.h"

#include <dbt.h>

#include <cstdio>
#include <cwctype>
#include <string>

namespace {

using namespace pelto::winetest;

int Fail(const std::string& What) {
    std::fprintf(stderr, "pelto-wine-device: %s\n", What.c_str());
    return 1;
}

// "E:" or "e" to its lower-case letter; 0 when it is none.
wchar_t LetterOf(const wchar_t* Text) {
    const auto letter = static_cast<wchar_t>(std::towlower(Text[0]));
    if (letter < L'a' || letter > L'z' || (Text[1] && (Text[1] != L':' || Text[2])))
        return 0;
    return letter;
}

int Define(wchar_t Letter, const wchar_t* Folder, const wchar_t* Label, const wchar_t* Serial) {
    const std::string folder = UnixPathOf(Folder);
    if (folder.empty() || folder.front() != '/')
        return Fail("no Unix path for the folder");
    std::string error;
    if (!WriteVolumeFiles(folder, Label ? Label : L"", Serial ? Serial : L"", error) ||
        !DefineRemovableDrive(Letter, folder, error))
        return Fail(error);
    std::printf("%c: removable\n", static_cast<char>(std::towupper(Letter)));
    return 0;
}

int Notify(const std::wstring& What, const wchar_t* Drive) {
    const bool volume = What.starts_with(L"volume-");
    const std::wstring change = volume ? What.substr(7) : What;
    const WPARAM event = change == L"arrival"   ? DBT_DEVICEARRIVAL
                         : change == L"removal" ? DBT_DEVICEREMOVECOMPLETE
                                                : 0;
    const wchar_t letter = volume && Drive ? LetterOf(Drive) : 0;
    if (!event || volume != (letter != 0))
        return 2;
    const int reached = SendDeviceNotice(event, letter ? 1u << (letter - L'a') : 0);
    std::printf("%d windows notified\n", reached);
    return reached > 0 ? 0 : 3;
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
        std::string error;
        if (!letter)
            return 2;
        return DefineRemovableDrive(letter, {}, error) ? 0 : Fail(error);
    }
    if (command == L"notify" && (Count == 3 || Count == 4))
        return Notify(Arguments[2], Count == 4 ? Arguments[3] : nullptr);
    return 2;
}

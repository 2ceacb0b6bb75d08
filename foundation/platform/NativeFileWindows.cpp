/*
 * Turns UTF-8 paths into what the Windows file calls take, opens files for a look at their
 * attributes, and judges who may use an object by its access list. NamesDevice splits off the last
 * part of a path and uses the helpers above it to spot device names; OpenForQuery asks it before
 * CreateFileW is reached. OthersAllowed compares the entries of a list with the owner it is given
 * and with CurrentUserSid, which is worked out once per process and then shared.
 */
#include "foundation/platform/NativeFile.h"

#include "foundation/AsciiCase.h"
#include "foundation/Utf8Path.h"
#include "foundation/platform/WideText.h"

#include <string_view>
#include <vector>

namespace pelto::platform {
namespace {

// Folding to lower case first lets one range test cover both cases.
bool IsAsciiLetter(char C) {
    return LowerAscii(C) >= 'a' && LowerAscii(C) <= 'z';
}

bool IsSeparator(char C) {
    return C == '\\' || C == '/';
}

// "\\.\" and "\\?\" with either separator; "\\?\C:\..." and "\\?\UNC\..." are files.
bool InDeviceNamespace(std::string_view Path) {
    // The size test comes first, so the four indexes that follow stay inside the view.
    if (Path.size() < 4 || !IsSeparator(Path[0]) || !IsSeparator(Path[1]) || !IsSeparator(Path[3]))
        return false;
    if (Path[2] == '.')
        return true;
    if (Path[2] != '?')
        return false;
    // What follows the four-character prefix decides: "\\?\C:\x" leaves "C:\x", a drive path, and
    // "\\?\UNC\srv\share" leaves "UNC\srv\share", a network path. Other remainders, such as a
    // pipe's or a volume's, count as devices.
    const std::string_view rest = Path.substr(4);
    const bool letter = rest.size() >= 2 && IsAsciiLetter(rest[0]) && rest[1] == ':';
    const bool unc = rest.size() >= 4 && StartsWithAscii(rest, "UNC") && IsSeparator(rest[3]);
    return !letter && !unc;
}

// Windows reads "NUL", "nul.txt", "COM1 " and "LPT9:x" alike: the name before its first dot
// or colon, trailing blanks cut. The superscript digits of "COM¹" count too.
bool IsDosDeviceName(std::string_view Name) {
    // The cut comes before the blanks are trimmed, so "COM1 .txt" becomes "COM1 " and then "COM1".
    // Without a dot or colon, find_first_of gives npos and the whole name stays.
    Name = Name.substr(0, Name.find_first_of(".:"));
    while (!Name.empty() && Name.back() == ' ')
        Name.remove_suffix(1);
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"})
        if (SameTextAscii(Name, device))
            return true;
    if (Name.size() < 4 || !(StartsWithAscii(Name, "COM") || StartsWithAscii(Name, "LPT")))
        return false;
    // One digit must remain after the prefix: "COM1" leaves "1" and matches, while "COM10" leaves
    // "10" and is an ordinary name.
    const std::string_view number = Name.substr(3);
    if (number.size() == 1)
        return number[0] >= '0' && number[0] <= '9';
    // Each superscript digit takes two bytes in UTF-8, so it fails the one-character test above
    // and is compared as a byte pair.
    return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

} // namespace

std::wstring WidePath(const std::string& Path) {
    return PathFromUtf8(Path).native();
}

std::string Utf8PathFromWide(std::wstring_view Wide) {
    std::string path = Utf8FromWide(Wide);
    // Replacing byte by byte cannot damage a character: in UTF-8 the bytes of a multibyte sequence
    // are all above 0x7F, so none equals a backslash.
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

bool NamesDevice(const std::string& Path) {
    if (InDeviceNamespace(Path))
        return true;
    // Just the last part is tested, so "C:/logs/nul.txt" is a device by way of "nul.txt". A path
    // that ends in a separator leaves an empty name, which matches nothing.
    const size_t separator = Path.find_last_of("\\/");
    std::string_view last = separator == std::string::npos
                                ? std::string_view(Path)
                                : std::string_view(Path).substr(separator + 1);
    // "C:NUL" is the device too.
    if (last.size() >= 2 && IsAsciiLetter(last[0]) && last[1] == ':')
        last.remove_prefix(2);
    return IsDosDeviceName(last);
}

TNativeHandle OpenForQuery(const std::string& Path, bool FollowLink) {
    // The refusal sets an error code itself, since no system call has failed here and GetLastError
    // would otherwise give a stale one.
    if (Path.empty() || NamesDevice(Path)) {
        SetLastError(ERROR_BAD_PATHNAME);
        return {};
    }
    // FILE_FLAG_BACKUP_SEMANTICS is what opens a folder at all.
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
    // With this flag the handle is the link's own, so its attributes show the reparse point
    // instead of the target.
    if (!FollowLink)
        flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    return TNativeHandle(CreateFileW(WidePath(Path).c_str(), FILE_READ_ATTRIBUTES,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, flags, nullptr));
}

// The pointer leads into the static buffer: it stays good while that lives, and callers must not
// free it. A failed lookup is kept as well, so later calls go on returning null.
PSID CurrentUserSid() {
    static const std::vector<unsigned char> user = [] {
        std::vector<unsigned char> buffer;
        HANDLE token = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
            return buffer;
        DWORD size = 0;
        // This first call has no buffer and is expected to fail; it is made for the size, which
        // covers the TOKEN_USER and the SID stored behind it.
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        buffer.resize(size);
        if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
            buffer.clear();
        CloseHandle(token);
        return buffer;
    }();
    return user.empty() ? nullptr : reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid;
}

// Answers true when in doubt. Owner may be null; then the current user's SID alone marks an entry
// as the user's own.
bool OthersAllowed(const ACL* Dacl, PSID Owner, ACCESS_MASK Rights) {
    // A null list means no protection at all, so everyone has access. An empty list grants
    // nothing, and the loop below then ends in false.
    if (!Dacl)
        return true;
    const PSID user = CurrentUserSid();
    for (DWORD i = 0; i < Dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(const_cast<ACL*>(Dacl), i, &ace))
            return true;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        // An entry only for what is made inside does not apply to the object.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        auto* sid = reinterpret_cast<PSID>(&allowed->SidStart);
        const bool mine = (Owner && EqualSid(sid, Owner)) || (user && EqualSid(sid, user));
        const bool trusted = IsWellKnownSid(sid, WinLocalSystemSid) ||
                             IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
        // One shared bit is enough, so an entry that grants more than Rights still counts.
        // GENERIC_ALL is added because it implies the specific rights without carrying their bits.
        if ((allowed->Mask & (Rights | GENERIC_ALL)) != 0 && !mine && !trusted)
            return true;
    }
    return false;
}

// Takes 100 ns units, hence the factor 100. For example 116444736010000000 is 10000000 units past
// the epoch, which gives 1000000000 ns, one second. Times before 1970 come out negative.
int64_t UnixNanoseconds(int64_t FileTime) {
    // 1601-01-01 to 1970-01-01 in 100 ns units.
    constexpr int64_t EpochDifference = 116444736000000000;
    return (FileTime - EpochDifference) * 100;
}

} // namespace pelto::platform

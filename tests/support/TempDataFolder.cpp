/*
 * Gives a test a temporary folder and points the program's per-user folders at it. On Windows the
 * redirection goes through a private registry key that stands in for HKEY_CURRENT_USER, elsewhere
 * through the XDG variables. ScopedAppHomes saves the previous values, calls SetAppHomes() and
 * restores them at its end, so nested objects have to end in reverse order. The fixture holds one
 * such object from SetUp() to TearDown(), the span in which AppFolder() and the log helpers are
 * meant to be used.
 */
#include "tests/support/TempDataFolder.h"

#include "foundation/AppFolder.h"
#include "foundation/Utf8Path.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#if defined(_WIN32)
#include "foundation/platform/WideText.h"

#include <windows.h>

#include <random>
#endif

namespace pelto::test {
namespace fs = std::filesystem;

#if defined(_WIN32)
namespace {

// The known folders the program asks for, as the user's shell folders name them. Windows
// has no variable that moves them; their registry values do. Tests of one Wine prefix run
// at the same time, so the user's own values are never written: this process's view of
// HKEY_CURRENT_USER is moved to a key of its own that holds only these values (tried under
// Wine only).
const wchar_t* const ShellFolderKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const wchar_t* const ShellFolderValues[2] = {L"AppData", L"Local AppData"};

// The process's own stand-in for HKEY_CURRENT_USER, made below the real one before any
// override and removed when the process ends.
class TOwnUserKey {
  public:
    TOwnUserKey()
        : FName(L"Software\\Halvane Pelto Updater tests\\" +
                std::to_wstring(GetCurrentProcessId())) {
        RegCreateKeyExW(HKEY_CURRENT_USER, FName.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &FKey, nullptr);
    }
    ~TOwnUserKey() {
        // The override has to go first: while it holds, HKEY_CURRENT_USER means FKey, and FName
        // would be looked up below that key instead of below the user's real one.
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegCloseKey(FKey);
        RegDeleteTreeW(HKEY_CURRENT_USER, FName.c_str());
    }
    HKEY Key() const { return FKey; }

  private:
    std::wstring FName;
    HKEY FKey = nullptr;
};

// The key is made at the first call, which has to come before any override; WriteShellFolder()
// keeps to this by writing through the key before it overrides.
TOwnUserKey& OwnUserKey() {
    static TOwnUserKey key;
    return key;
}

bool ReadShellFolder(const wchar_t* Value, std::wstring& Folder) {
    wchar_t buffer[32768];
    DWORD size = sizeof buffer;
    // RRF_NOEXPAND keeps text such as %USERPROFILE% as stored, so that it can be written back
    // unchanged. The read goes to the process's own key, so a missing value means that no
    // redirection is in force yet.
    if (RegGetValueW(OwnUserKey().Key(), ShellFolderKey, Value,
                     RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND, nullptr, buffer,
                     &size) != ERROR_SUCCESS)
        return false;
    Folder = buffer;
    return true;
}

void WriteShellFolder(const wchar_t* Value, const std::wstring& Folder) {
    // The size is in bytes and counts the terminator: a folder of 4 characters takes (4 + 1) * 2 =
    // 10.
    RegSetKeyValueW(OwnUserKey().Key(), ShellFolderKey, Value, REG_EXPAND_SZ, Folder.c_str(),
                    static_cast<DWORD>((Folder.size() + 1) * sizeof(wchar_t)));
    RegOverridePredefKey(HKEY_CURRENT_USER, OwnUserKey().Key());
}

} // namespace

TempFolder::TempFolder() {
    std::random_device random;
    for (int attempt = 0; attempt < 100 && FPath.empty(); ++attempt) {
        const fs::path folder =
            fs::temp_directory_path() / ("pelto-test-" + std::to_string(random() % 1000000));
        std::error_code error;
        // The result is false for a folder that exists already, so another process's folder is not
        // taken over; the loop then tries a new number.
        if (fs::create_directory(folder, error))
            FPath = Utf8FromPath(folder.generic_wstring());
    }
    if (FPath.empty())
        throw std::runtime_error("no temporary folder could be made");
}
#else
TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "pelto-test-XXXXXX").string();
    // mkdtemp writes the name it chose over the six X, so pattern holds the real path afterwards.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
}
#endif

TempFolder::~TempFolder() {
    std::error_code ec;
    // A test may have taken the owner's rights away from the folder; without them remove_all could
    // not empty it. Errors go to ec, as a destructor must not throw.
    fs::permissions(PathFromUtf8(FPath), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(PathFromUtf8(FPath), ec);
}

std::string TempFolder::WriteFile(const std::string& Relative, const std::string& Content) const {
    // Relative must not be absolute: the / operator would then drop FPath and the file would land
    // outside the temporary folder.
    const fs::path path = PathFromUtf8(FPath) / PathFromUtf8(Relative);
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << Content;
    return Utf8FromPath(path.generic_u8string());
}

// A file that cannot be opened gives an empty string, so LogText() is empty before there is a log.
std::string ReadFile(const std::string& Path) {
    std::ifstream in(PathFromUtf8(Path), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const char* const AppHomeVariables[4] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME",
                                         "XDG_CACHE_HOME"};

#if defined(_WIN32)
void SetAppHomes(const std::string& Folder) {
    std::wstring folder = platform::WideFromUtf8(Folder);
    for (wchar_t& c : folder)
        if (c == L'/')
            c = L'\\';
    for (const wchar_t* value : ShellFolderValues)
        WriteShellFolder(value, folder);
}

ScopedAppHomes::ScopedAppHomes(const std::string& Folder) {
    for (int i = 0; i < 2; ++i) {
        std::wstring saved;
        FHad[i] = ReadShellFolder(ShellFolderValues[i], saved);
        FSaved[i] = platform::Utf8FromWide(saved);
    }
    SetAppHomes(Folder);
}

ScopedAppHomes::~ScopedAppHomes() {
    for (int i = 0; i < 2; ++i) {
        if (FHad[i])
            WriteShellFolder(ShellFolderValues[i], platform::WideFromUtf8(FSaved[i]));
        else
            RegDeleteKeyValueW(OwnUserKey().Key(), ShellFolderKey, ShellFolderValues[i]);
    }
    // Without both values the user's own folders are seen again.
    if (!FHad[0] && !FHad[1])
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
}
#else
void SetAppHomes(const std::string& Folder) {
    for (const char* variable : AppHomeVariables)
        ::setenv(variable, Folder.c_str(), 1);
}

ScopedAppHomes::ScopedAppHomes(const std::string& Folder) {
    // FHad tells an unset variable from one set to an empty text, since the destructor has to
    // unset the one and set the other.
    for (int i = 0; i < 4; ++i)
        if (const char* value = std::getenv(AppHomeVariables[i]))
            FSaved[i] = value, FHad[i] = true;
    SetAppHomes(Folder);
}

ScopedAppHomes::~ScopedAppHomes() {
    for (int i = 0; i < 4; ++i) {
        if (FHad[i])
            ::setenv(AppHomeVariables[i], FSaved[i].c_str(), 1);
        else
            ::unsetenv(AppHomeVariables[i]);
    }
}
#endif

void TempDataFolderTest::SetUp() {
    FHomes = std::make_unique<ScopedAppHomes>(FTemp.Path());
}

void TempDataFolderTest::TearDown() {
    // The old folders are restored while FTemp still exists; the temporary folder goes later, with
    // the fixture object.
    FHomes.reset();
}

std::string TempDataFolderTest::AppFolder() const {
    return GetAppDataFolder();
}

void TempDataFolderTest::EnableLog() const {
    fs::create_directories(PathFromUtf8(AppFolder() + "/Logs"));
}

std::string TempDataFolderTest::LogText() const {
    return ReadFile(AppFolder() + "/Logs/main.log");
}

} // namespace pelto::test

/*
 * Gives tests a temporary folder and points the process's XDG variables into it. The environment
 * is shared by the whole process, so ScopedAppHomes saves the old values before it overwrites them
 * and puts them back when it goes.
 */
#include "tests/support/TempDataFolder.h"

#include "foundation/AppFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace pelto::test {
namespace fs = std::filesystem;

TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "pelto-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the buffer must be writable and holds the real path
    // only after the call.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // A test may have taken the owner's rights from the folder, and removal needs them. The
    // error_code overloads keep failures from throwing out of the destructor.
    fs::permissions(FPath, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(FPath, ec);
}

std::string TempFolder::WriteFile(const std::string& Relative, const std::string& Content) const {
    const fs::path path = fs::path(FPath) / Relative;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << Content;
    return path.string();
}

std::string ReadFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const char* const AppHomeVariables[4] = {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME",
                                         "XDG_CACHE_HOME"};

void SetAppHomes(const std::string& Folder) {
    for (const char* variable : AppHomeVariables)
        ::setenv(variable, Folder.c_str(), 1);
}

ScopedAppHomes::ScopedAppHomes(const std::string& Folder) {
    // FHad tells an unset variable from one set to an empty string. The value is copied because a
    // later setenv may invalidate getenv's pointer.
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

void TempDataFolderTest::SetUp() {
    FHomes = std::make_unique<ScopedAppHomes>(FTemp.Path());
}

void TempDataFolderTest::TearDown() {
    // The variables are restored here, while FTemp still exists.
    FHomes.reset();
}

std::string TempDataFolderTest::AppFolder() const {
    return GetAppDataFolder();
}

void TempDataFolderTest::EnableLog() const {
    fs::create_directories(AppFolder() + "/Logs");
}

std::string TempDataFolderTest::LogText() const {
    return ReadFile(AppFolder() + "/Logs/main.log");
}

} // namespace pelto::test

/*
 * Takes a fixed set of variables out of the environment for each test and puts them back after it,
 * on top of the base fixture's temporary folders.
 */
#include "tests/support/ServerSettingsTest.h"

#include "net/ServerConfig.h"
#include "tests/support/platform/Environment.h"

#include <cstdlib>

namespace pelto::test {
namespace {

const char* const Variables[] = {"PELTO_VENDOR_URL",   "PELTO_WEB_URL",       "PELTO_CACHE_URL",
                                 "PELTO_DOWNLOAD_URL", "PELTO_DOWNLOAD2_URL", "PELTO_FLARMNET_URL",
                                 "PELTO_CA_FILE"};

} // namespace

void ServerSettingsTest::SetUp() {
    TempDataFolderTest::SetUp();
    for (const char* name : Variables)
        if (const char* value = std::getenv(name))
            FSaved.emplace_back(name, value);
    for (const char* name : Variables)
        UnsetVariable(name);
}

void ServerSettingsTest::TearDown() {
    // Cleared first, so that a variable the test set but that was absent before does not outlive
    // it.
    for (const char* name : Variables)
        UnsetVariable(name);
    for (const auto& [name, value] : FSaved)
        SetVariable(name, value);
    TempDataFolderTest::TearDown();
}

std::string ServerSettingsTest::ConfigPath() const {
    return AppFolder() + "/" + ServerConfigFileName;
}

void ServerSettingsTest::WriteConfig(const std::string& Text) const {
    // WriteFile() wants a path below FTemp; the + 1 also drops the slash after its root.
    FTemp.WriteFile(ConfigPath().substr(FTemp.Path().size() + 1), Text);
}

} // namespace pelto::test

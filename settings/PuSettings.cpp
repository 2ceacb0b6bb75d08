#include "settings/PuSettings.h"

#include "foundation/AppFolder.h"
#include "foundation/AppVersion.h"
#include "foundation/FileUtils.h"

#include <array>
#include <string_view>

namespace pelto {
namespace {

struct TSettingDefault {
    std::string_view Key;
    std::string_view Value;
};

// In the order they are added to a new file.
constexpr std::array<TSettingDefault, 3> Defaults{{
    {SettingAppLanguage, ""},
    {SettingLastVersion, AppVersionText},
    {SettingAutoUpdateApp, "True"},
}};

TPuSettings* appSettings = nullptr;

} // namespace

TPuSettings::TPuSettings() : TXMLSettings("PUSETTINGS") {}

std::string TPuSettings::FileName() {
    return GetConfigFolder() + "/Settings.xml";
}

void TPuSettings::Load() {
    const std::string file = FileName();
    if (!FileExists(file) || !LoadFromFile(file))
        InitEmpty();
    CheckDefaults();
}

bool TPuSettings::Save() {
    SetString(SettingLastVersion, AppVersionText, true);
    // Nothing else may have made the folder yet on a fresh machine; the save says whether it
    // could be.
    (void)ForceDirectories(GetConfigFolder());
    return SaveToFile(FileName());
}

void TPuSettings::CheckDefaults() {
    for (const TSettingDefault& setting : Defaults)
        if (!KeyExists(setting.Key))
            SetString(setting.Key, setting.Value, true);
}

TPuSettings* AppSettings() {
    return appSettings;
}

void SetAppSettings(TPuSettings* Settings) {
    appSettings = Settings;
}

} // namespace pelto

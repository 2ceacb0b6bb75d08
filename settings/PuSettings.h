#pragma once

#include "settings/XmlSettings.h"

#include <string>

namespace pelto {

// The keys of the program's settings.
inline constexpr char SettingAppLanguage[] = "AppLanguage";
inline constexpr char SettingLastVersion[] = "LastVersion";
inline constexpr char SettingAutoUpdateApp[] = "AutoUpdateApp";

// The program's settings, kept in Settings.xml in the config folder (GetConfigFolder) under
// the root element "PUSETTINGS".
class TPuSettings : public TXMLSettings {
  public:
    TPuSettings();

    // <config folder>/Settings.xml
    static std::string FileName();

    // Reads the file, or starts from an empty document when it is missing or not ours,
    // then adds the defaults of absent keys. Throws std::system_error when the file exists
    // but cannot be opened.
    void Load();
    // Stamps LastVersion and writes the file, replacing the old one in one rename; false
    // (the old file kept) when writing fails. Throws std::system_error when the folder
    // cannot take a new file.
    bool Save();
    // Adds every absent key with its default; existing keys keep their values.
    void CheckDefaults();
};

// The process-wide instance; the main window sets and clears it.
TPuSettings* AppSettings();
void SetAppSettings(TPuSettings* Settings);

} // namespace pelto

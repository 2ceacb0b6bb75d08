/*
 * Answers and changes whether the program starts at login, through desktop entry files. A user's
 * entry, when present, decides alone; otherwise the first system-wide one does. SetStartsAtLogin
 * keeps the user's file only where it must differ from the system's answer.
 */
#include "app/gui/settings/LoginStart.h"

#include "foundation/Log.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace pelto::gui {
namespace {

const QString EntryName = "autostart/com.halvane.PeltoUpdater.desktop";
// The package's own entry, built into the program (app/desktop/autostart).
const QString PackageEntry = ":/autostart/com.halvane.PeltoUpdater.desktop";

QString UserEntry() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/" +
           EntryName;
}

// The system-wide entry of the package; empty when none is installed.
QString SystemEntry() {
    const QString user = UserEntry();
    for (const QString& folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        const QString path = folder + "/" + EntryName;
        // The standard locations include the user's own folder, which must not pass for a system
        // one.
        if (path != user && QFile::exists(path))
            return path;
    }
    return {};
}

bool Enabled(const QString& Entry) {
    // Desktop entries are key = value lines under [Desktop Entry], as QSettings reads them.
    QSettings entry(Entry, QSettings::IniFormat);
    entry.beginGroup("Desktop Entry");
    // A missing key reads as an empty string, so an entry with neither key counts as enabled.
    return entry.value("Hidden").toString() != "true" &&
           entry.value("X-GNOME-Autostart-enabled").toString() != "false";
}

bool Write(const QByteArray& Content) {
    const QString path = UserEntry();
    QDir().mkpath(QFileInfo(path).path());
    // QSaveFile replaces the old entry only on commit, so a failed write leaves it as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(Content) == Content.size() && file.commit())
        return true;
    WriteLog("Autostart entry not written: " + path.toStdString() + ": " +
             file.errorString().toStdString());
    return false;
}

bool Remove() {
    QFile file(UserEntry());
    // No file is already the wanted state and counts as success.
    if (!file.exists() || file.remove())
        return true;
    WriteLog("Autostart entry not removed: " + file.fileName().toStdString() + ": " +
             file.errorString().toStdString());
    return false;
}

} // namespace

bool StartsAtLogin() {
    if (QFile::exists(UserEntry()))
        return Enabled(UserEntry());
    const QString system = SystemEntry();
    return !system.isEmpty() && Enabled(system);
}

bool SetStartsAtLogin(bool On) {
    if (StartsAtLogin() == On)
        return true;
    // With an enabled system entry, turning on means removing the user's override, and turning off
    // means writing one with Hidden=true. Without it, turning off removes the user's entry, and
    // turning on copies the package's.
    const bool system = !SystemEntry().isEmpty() && Enabled(SystemEntry());
    if (On && system)
        return Remove();
    if (!On && !system)
        return Remove();
    if (!On)
        return Write("[Desktop Entry]\nType=Application\nName=Pelto Updater\n"
                     "Exec=pelto-updater -startup\nHidden=true\n");
    QFile package(PackageEntry);
    return package.open(QIODevice::ReadOnly) && Write(package.readAll());
}

} // namespace pelto::gui

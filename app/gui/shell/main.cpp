// Pelto Updater: the tray program.
#include "app/gui/mainwindow/PuMainForm.h"
#include "app/gui/shell/PeltoApplication.h"
#include "app/gui/shell/QtDispatcher.h"
#include "app/gui/shell/SingleInstance.h"
#include "app/gui/shell/UiProbe.h"
#include "device/Rapi.h"
#include "foundation/Log.h"
#include "update/platform/OwnExecutable.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

struct TRunResult {
    int Status = 0;
    // The package manager replaced this program: start the new one.
    bool Restart = false;
};

TRunResult Run(int argc, char** argv) {
    pelto::gui::TPeltoApplication app(argc, argv);
    QApplication::setApplicationName("Pelto Updater");
    // The window goes to the tray when closed; only Exit ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    pelto::gui::TInstanceLock instance;
    if (!instance.Usable()) {
        // Without a folder of the user's own, another user could take the start from us.
        std::fprintf(stderr, "PeltoUpdater: neither XDG_RUNTIME_DIR nor pelto-updater in the "
                             "cache folder is a folder of this user's alone (a link, another "
                             "user's, or open to others); not started\n");
        return {1, false};
    }
    if (!instance.CheckIn()) {
        pelto::gui::SendRestoreRequest();
        return {};
    }
    pelto::gui::TQtDispatcher dispatcher;
    const auto probe = pelto::gui::UiProbeFromEnvironment();
    pelto::gui::TPuMainForm form;
    const int status = app.exec();
    return {status, form.DoUpdate()};
}

} // namespace

int main(int argc, char** argv) {
    // Bound before any other thread exists: devices on ActiveSync are reached through it.
    pelto::LoadRapi();
    const TRunResult result = Run(argc, argv);
    if (!result.Restart)
        return result.Status;
    // Everything is released (settings written, instance lock and restore socket given
    // up); "-postinst": the new version does not install again by itself.
    const std::string path = pelto::platform::GetOwnExecutable().Path;
    pelto::WriteLog("Restarting into the new version: " + path);
    pelto::platform::ExecProgram(path, {"-postinst"});
    pelto::WriteLog(std::string("Restart failed: ") + std::strerror(errno));
    return result.Status;
}

// Pelto Updater: the tray program.
#include "app/gui/mainwindow/PuMainForm.h"
#include "app/gui/platform/EndSignals.h"
#include "app/gui/platform/FontConfiguration.h"
#include "app/gui/platform/SingleInstance.h"
#include "app/gui/shell/PeltoApplication.h"
#include "app/gui/shell/QtDispatcher.h"
#include "app/gui/widgets/UiProbe.h"
#include "device/activesync/Rapi.h"
#include "foundation/AppFolderMove.h"
#include "foundation/Log.h"
#include "update/platform/OwnExecutable.h"

#include <QSessionManager>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <future>

namespace {

struct TRunResult {
    int Status = 0;
    // The package manager replaced this program: start the new one.
    bool Restart = false;
};

TRunResult Run(int argc, char** argv) {
    // Beside the application's setting up; waited for, at the latest, as the program ends.
    const std::future<void> fonts =
        std::async(std::launch::async, pelto::gui::LoadFontConfiguration);
    pelto::gui::TPeltoApplication app(argc, argv);
    QApplication::setApplicationName("Pelto Updater");
    // Ties the windows to the menu entry (the Wayland app id, the desktop's grouping).
    QGuiApplication::setDesktopFileName("com.halvane.PeltoUpdater");
    // The window goes to the tray when closed; only Exit ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // "--quit", the menu entry's Quit action, ends the running copy; with none running there
    // is nothing to do.
    const bool quit = QApplication::arguments().contains("--quit", Qt::CaseInsensitive);
    pelto::gui::TInstanceLock instance;
    if (!instance.Usable()) {
        // Without a folder of the user's own, another user could take the start from us.
        std::fprintf(stderr, "PeltoUpdater: neither XDG_RUNTIME_DIR nor pelto-updater in the "
                             "cache folder is a folder of this user's alone (a link, another "
                             "user's, or open to others); not started\n");
        return {1, false};
    }
    if (!instance.CheckIn()) {
        pelto::gui::SendRequest(quit ? pelto::gui::QuitRequest : pelto::gui::RestoreRequest);
        return {};
    }
    if (quit)
        return {};
    pelto::MoveOldAppDataLayout();
    pelto::gui::TQtDispatcher dispatcher;
    const auto probe = pelto::gui::UiProbeFromEnvironment();
    // A signal that arrives before the event loop runs still ends the program, once the
    // window is set up (and so can save what it has).
    bool ending = false;
    pelto::gui::TEndSignals endSignals([&ending](int) {
        ending = true;
        QCoreApplication::exit(0);
    });
    pelto::gui::TPuMainForm form;
#ifndef QT_NO_SESSIONMANAGER
    // The end of the desktop session ends the program as Exit does.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &form, [&](QSessionManager&) {
        pelto::WriteLog("Session ending");
        ending = true;
        form.TrayExitClick();
    });
#endif
    const int status = ending ? 0 : app.exec();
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

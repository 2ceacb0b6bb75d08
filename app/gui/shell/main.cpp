// Pelto Updater: the tray program.
#include "app/gui/mainwindow/PuMainForm.h"
#include "app/gui/shell/PeltoApplication.h"
#include "app/gui/shell/QtDispatcher.h"
#include "app/gui/shell/SingleInstance.h"
#include "app/gui/shell/UiProbe.h"
#include "device/Rapi.h"

int main(int argc, char** argv) {
    // Bound before any other thread exists: devices on ActiveSync are reached through it.
    pelto::LoadRapi();
    pelto::gui::TPeltoApplication app(argc, argv);
    QApplication::setApplicationName("Pelto Updater");
    // The window goes to the tray when closed; only Exit ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    pelto::gui::TInstanceLock instance;
    if (!instance.CheckIn()) {
        pelto::gui::SendRestoreRequest();
        return 0;
    }
    pelto::gui::TQtDispatcher dispatcher;
    const auto probe = pelto::gui::UiProbeFromEnvironment();
    pelto::gui::TPuMainForm form;
    return app.exec();
}

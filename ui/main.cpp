// Pelto Updater: the tray program.
#include "device/Rapi.h"
#include "ui/QtDispatcher.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Bound before any other thread exists: devices on ActiveSync are reached through it.
    pelto::LoadRapi();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Pelto Updater");
    pelto::gui::TQtDispatcher dispatcher;
    return 0;
}

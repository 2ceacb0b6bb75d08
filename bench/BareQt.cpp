// The peer of the windowed program's start and idle figures: a bare Qt program nobody here
// wrote anything into. "window": one QWidget with a title, shown. "tray": a tray icon and
// a hidden window, as the program sits in the tray.
#include <QApplication>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const bool tray = argc > 1 && std::strcmp(argv[1], "tray") == 0;
    QWidget window;
    window.setWindowTitle("Bare Qt");
    window.resize(900, 560);
    if (!tray) {
        window.show();
        return QApplication::exec();
    }
    // Only the tray program makes its icon: a bare window program has none to pay for.
    QSystemTrayIcon icon(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
    icon.show();
    return QApplication::exec();
}

// The windowed program as the user runs it, plus one click: as soon as the software row
// offers the copy (the installer downloaded), "Update Pelto" is clicked, and the time of
// the click is printed. Everything else is the program itself; bench/gui_bench.sh measures
// the copy from outside and ends this process.
#include "app/gui/mainwindow/PuMainForm.h"
#include "app/gui/shell/PeltoApplication.h"
#include "app/gui/shell/QtDispatcher.h"
#include "app/gui/widgets/UiProbe.h"
#include "device/activesync/Rapi.h"
#include "foundation/Translate.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    pelto::LoadRapi();
    pelto::gui::TPeltoApplication app(argc, argv);
    QApplication::setApplicationName("Pelto Updater");
    QApplication::setQuitOnLastWindowClosed(false);
    pelto::gui::TQtDispatcher dispatcher;
    const auto probe = pelto::gui::UiProbeFromEnvironment();
    pelto::gui::TPuMainForm form;

    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, &form, [&] {
        // The button is shown before the download too; the copy is offered once it is ready.
        auto* button = form.findChild<QPushButton*>("ButtonVersion");
        auto* status = form.findChild<QLabel*>("LabelVersionStatus");
        if (!button || !button->isVisible() || !button->isEnabled() || !status ||
            status->text() != QString::fromStdString(pelto::Tr("Ready to update")))
            return;
        watch.stop();
        std::printf("clicked %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
        std::fflush(stdout);
        button->click();
    });
    watch.start();
    return app.exec();
}

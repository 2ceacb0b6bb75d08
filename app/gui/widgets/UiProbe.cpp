/*
 * Opens the file and starts a clock and a timer on construction; each timeout then runs Tick,
 * which writes and flushes one line.
 */
#include "app/gui/widgets/UiProbe.h"

#include <QDateTime>

namespace pelto::gui {

TUiProbe::TUiProbe(const QString& FileName) : FFile(FileName) {
    // Without a writable file the timer is not started, so the object exists but Tick does not
    // run.
    if (!FFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    FTimer.setTimerType(Qt::PreciseTimer);
    FTimer.setInterval(10);
    connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
    FClock.start();
    FTimer.start();
}

void TUiProbe::Tick() {
    // FLast starts at 0, so the first gap counts from FClock's start.
    const qint64 now = FClock.elapsed();
    const QByteArray line = QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + ' ' +
                            QByteArray::number(now - FLast) + '\n';
    FLast = now;
    FFile.write(line);
    FFile.flush();
}

std::unique_ptr<TUiProbe> UiProbeFromEnvironment() {
    const QString file = qEnvironmentVariable("PELTO_UI_PROBE");
    if (file.isEmpty())
        return nullptr;
    return std::make_unique<TUiProbe>(file);
}

} // namespace pelto::gui

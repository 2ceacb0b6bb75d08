#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <memory>

namespace pelto::gui {

// Responsiveness probe for the benchmarks: a timer every 10 ms on the user-interface thread
// that appends one line per tick to a file, "<wall clock ms> <gap since the last tick ms>",
// so that a stall shows as a large gap ending at a known time. Lines are flushed at once:
// the file is complete however the program ends. Lives on the user-interface thread.
class TUiProbe : public QObject {
  public:
    explicit TUiProbe(const QString& FileName);

  private:
    void Tick();

    QFile FFile;
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FLast = 0;
};

// The probe named by PELTO_UI_PROBE (the file to write); none when it is not set.
std::unique_ptr<TUiProbe> UiProbeFromEnvironment();

} // namespace pelto::gui

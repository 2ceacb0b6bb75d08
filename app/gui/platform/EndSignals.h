#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace pelto::gui {

// SIGTERM, SIGHUP and SIGINT (a logout, a shutdown, `kill`, Ctrl+C) as a call on the
// user-interface thread, so that they end the program the way Exit does. The handler itself
// only writes the signal's number into a pipe that the event loop watches. One per process;
// the signals get their default action back when it goes.
class TEndSignals : public QObject {
    Q_OBJECT

  public:
    explicit TEndSignals(std::function<void(int Signal)> OnEnd, QObject* Parent = nullptr);
    ~TEndSignals() override;
    TEndSignals(const TEndSignals&) = delete;
    TEndSignals& operator=(const TEndSignals&) = delete;

  private:
    void Receive();

    std::function<void(int Signal)> FOnEnd;
    QSocketNotifier* FNotifier = nullptr;
};

} // namespace pelto::gui

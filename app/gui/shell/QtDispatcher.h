#pragma once

#include "foundation/Dispatcher.h"

#include <QObject>

namespace pelto::gui {

// The hand-overs of the core's worker threads run on the Qt event loop of the thread that
// made this object. Installs itself as the process-wide dispatcher while it lives. The core
// serves hand-overs itself while this thread waits for a worker, so no wait here can lock
// the two threads against each other.
class TQtDispatcher : public QObject, public IDispatcher {
    Q_OBJECT

  public:
    explicit TQtDispatcher(QObject* Parent = nullptr);
    ~TQtDispatcher() override;
    TQtDispatcher(const TQtDispatcher&) = delete;
    TQtDispatcher& operator=(const TQtDispatcher&) = delete;

    bool IsDispatcherThread() const override;
    void Post(std::function<void()> Task) override;
};

} // namespace pelto::gui

/*
 * Turns each task into a queued Qt call, so a task posted from the dispatcher's own thread waits
 * for the event loop instead of running inside Post.
 */
#include "app/gui/shell/QtDispatcher.h"

#include <QMetaObject>
#include <QThread>

namespace pelto::gui {

TQtDispatcher::TQtDispatcher(QObject* Parent) : QObject(Parent) {
    SetDispatcher(this);
}

TQtDispatcher::~TQtDispatcher() {
    // A dispatcher installed later stays in place.
    if (GetDispatcher() == this)
        SetDispatcher(nullptr);
}

bool TQtDispatcher::IsDispatcherThread() const {
    return QThread::currentThread() == thread();
}

void TQtDispatcher::Post(std::function<void()> Task) {
    QMetaObject::invokeMethod(this, std::move(Task), Qt::QueuedConnection);
}

} // namespace pelto::gui

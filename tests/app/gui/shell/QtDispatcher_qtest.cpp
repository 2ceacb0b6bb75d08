#include "app/gui/shell/QtDispatcher.h"
#include "foundation/Dispatcher.h"

#include <QTest>
#include <QThread>

#include <atomic>
#include <stdexcept>
#include <thread>

using pelto::gui::TQtDispatcher;

class QtDispatcherTest : public QObject {
    Q_OBJECT

  private slots:
    // A worker's hand-over runs on the thread of the Qt loop, and the worker goes on only
    // after it ran; an exception of the task reaches the worker.
    void HandOverRunsOnTheLoopThread() {
        TQtDispatcher dispatcher;
        std::atomic<bool> ranOnLoop{false};
        std::atomic<bool> errorSeen{false};
        std::atomic<bool> done{false};
        QThread* loopThread = QThread::currentThread();
        std::thread worker([&] {
            pelto::Synchronize([&] { ranOnLoop = QThread::currentThread() == loopThread; });
            try {
                pelto::Synchronize([] { throw std::runtime_error("task failed"); });
            } catch (const std::runtime_error&) {
                errorSeen = true;
            }
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
        worker.join();
        QVERIFY(ranOnLoop);
        QVERIFY(errorSeen);
    }

    // While the loop thread waits for a worker (cancel, destruction) it still serves the
    // worker's hand-overs, so the two cannot lock each other.
    void WaitForAWorkerServesItsHandOvers() {
        TQtDispatcher dispatcher;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            pelto::Synchronize([] {});
            done = true;
        });
        while (!done.load())
            pelto::CheckSynchronize(50);
        worker.join();
    }

    void OnlyTheLatestDispatcherIsRemovedAtItsEnd() {
        {
            TQtDispatcher dispatcher;
            QCOMPARE(pelto::GetDispatcher(), static_cast<pelto::IDispatcher*>(&dispatcher));
        }
        QCOMPARE(pelto::GetDispatcher(), nullptr);
    }
};

QTEST_MAIN(QtDispatcherTest)
#include "QtDispatcher_qtest.moc"

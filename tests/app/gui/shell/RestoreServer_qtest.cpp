#include "app/gui/platform/SingleInstance.h"
#include "foundation/platform/Descriptor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <vector>

using pelto::gui::TRestoreServer;

namespace {

// A raw peer of the restore socket, as any program of the user could be.
class TPeer {
  public:
    explicit TPeer(const QString& Path) : FFd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, Path.toLocal8Bit().constData(), sizeof address.sun_path - 1);
        Connected =
            ::connect(FFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    ~TPeer() { ::close(FFd); }
    void Send(const std::string& Text) const {
        ::send(FFd, Text.data(), Text.size(), MSG_NOSIGNAL);
    }
    // What the server sent until it closed the connection; runs the event loop meanwhile.
    std::string ReadToEnd() const {
        std::string text;
        const bool closed = QTest::qWaitFor(
            [&] {
                char buffer[64];
                ssize_t got = 0;
                while ((got = ::recv(FFd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
                    text.append(buffer, static_cast<size_t>(got));
                return got == 0;
            },
            10000);
        return closed ? text : text + "<still open>";
    }

    bool Connected = false;

  private:
    int FFd;
};

} // namespace

class RestoreServerTest : public QObject {
    Q_OBJECT

  private slots:
    void init() {
        QVERIFY(FRuntime.isValid());
        ::chmod(FRuntime.path().toLocal8Bit().constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", FRuntime.path().toLocal8Bit());
        FRestores = 0;
        FQuits = 0;
    }

    void Requests_data() {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("restores");
        QTest::addColumn<int>("quits");
        QTest::newRow("restore") << "1124\n"
                                 << "1\n"
                                 << 1 << 0;
        QTest::newRow("quit") << "1125\n"
                              << "1\n"
                              << 0 << 1;
        QTest::newRow("blanks around the number") << "  1124 \r\n"
                                                  << "1\n"
                                                  << 1 << 0;
        QTest::newRow("another number") << "7\n"
                                        << "0\n"
                                        << 0 << 0;
        QTest::newRow("a number and more") << "1124x\n"
                                           << "0\n"
                                           << 0 << 0;
        QTest::newRow("the line in pieces") << "11|24\n"
                                            << "1\n"
                                            << 1 << 0;
        // Only the first line counts; the connection ends with its answer.
        QTest::newRow("two lines") << "7\n1125\n"
                                   << "0\n"
                                   << 0 << 0;
        QTest::newRow("no line end in reason") << QString(40, '1') << "" << 0 << 0;
    }

    // Each request is answered on its own connection, which then ends.
    void Requests() {
        QFETCH(QString, request);
        QFETCH(QString, answer);
        QFETCH(int, restores);
        QFETCH(int, quits);
        auto server = Server();
        QVERIFY(server->Listening());
        TPeer peer(SocketPath());
        QVERIFY(peer.Connected);
        // A local socket's bytes are there on return from send: one pass of the event loop
        // lets the server read each piece apart.
        for (const QString& piece : request.split('|')) {
            peer.Send(piece.toStdString());
            QCoreApplication::processEvents();
        }
        QCOMPARE(QString::fromStdString(peer.ReadToEnd()), answer);
        QCOMPARE(FRestores.load(), restores);
        QCOMPARE(FQuits.load(), quits);
    }

    // A peer that leaves in the middle of its line is forgotten; the next is served.
    void APeerGoneMidLineLeavesTheServerServing() {
        auto server = Server();
        {
            TPeer gone(SocketPath());
            gone.Send("1124");
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
        TPeer next(SocketPath());
        next.Send("1125\n");
        QCOMPARE(QString::fromStdString(next.ReadToEnd()), QString("1\n"));
        QCOMPARE(FRestores.load(), 0);
        QCOMPARE(FQuits.load(), 1);
    }

    // A peer that connects and says nothing holds up no other; the second start's own
    // request, from another thread while the loop runs, gets its answer.
    void AnIdlePeerBlocksNoOther() {
        auto server = Server();
        TPeer idle(SocketPath());
        QVERIFY(idle.Connected);
        auto answered =
            std::async(std::launch::async, [] { return pelto::gui::SendRestoreRequest(5000); });
        QTRY_VERIFY_WITH_TIMEOUT(
            answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 10000);
        QVERIFY(answered.get());
        QCOMPARE(FRestores.load(), 1);
    }

    // Out of descriptors, a waiting request neither spins the event loop nor is lost: the
    // listener's notices come a pause apart, and the request is answered once descriptors
    // are free again.
    void OutOfDescriptorsTheRequestWaits() {
        auto server = Server();
        const auto notifiers = server->findChildren<QSocketNotifier*>();
        QCOMPARE(notifiers.size(), 1); // the listener's; no peer yet
        QElapsedTimer clock;
        clock.start();
        std::vector<qint64> notices;
        connect(notifiers.front(), &QSocketNotifier::activated, this,
                [&] { notices.push_back(clock.elapsed()); });
        TPeer peer(SocketPath());
        QVERIFY(peer.Connected);
        peer.Send("1124\n");
        // A low soft limit keeps the descriptors to take few; the old one comes back on every
        // way out.
        struct TLimit {
            rlimit Old{};
            ~TLimit() { ::setrlimit(RLIMIT_NOFILE, &Old); }
        } limit;
        QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit.Old), 0);
        // Standard input may be closed under a test runner: copies of one of our own.
        const pelto::TDescriptor spare(::open("/dev/null", O_RDONLY | O_CLOEXEC));
        QVERIFY(spare.Fd >= 0);
        rlimit low = limit.Old;
        low.rlim_cur = static_cast<rlim_t>(spare.Fd) + 16;
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &low), 0);
        std::vector<pelto::TDescriptor> taken;
        for (int fd; (fd = ::dup(spare.Fd)) >= 0;)
            taken.emplace_back(fd);
        QCOMPARE(errno, EMFILE);
        QTRY_VERIFY_WITH_TIMEOUT(notices.size() >= 3, 10000);
        const std::vector<qint64> seen(notices.begin(), notices.begin() + 3);
        taken.clear();
        // A notifier left on would come again at once, thousands of times a second.
        QVERIFY2(
            seen[2] - seen[1] >= 100,
            qPrintable(
                QString("notices at %1, %2 and %3 ms").arg(seen[0]).arg(seen[1]).arg(seen[2])));
        QCOMPARE(FRestores.load(), 0);
        QCOMPARE(QString::fromStdString(peer.ReadToEnd()), QString("1\n"));
        QCOMPARE(FRestores.load(), 1);
    }

    // No running copy, or one that never answers: the second start does not hang.
    void NoAnswerIsFalse() {
        QVERIFY(!pelto::gui::SendRestoreRequest(500));
        // A listener that takes the connection and never answers.
        const std::string path = SocketPath().toStdString();
        const pelto::TDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        QVERIFY(::bind(listener.Fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
                0);
        QVERIFY(::listen(listener.Fd, 4) == 0);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!pelto::gui::SendRestoreRequest(300));
        QVERIFY(timer.elapsed() < 5000);
    }

    // A socket file left by a copy that died is replaced; the new one is the user's alone
    // and goes with the server.
    void TheSocketFileIsTheUsersAloneAndGoesWithTheServer() {
        std::ofstream(SocketPath().toStdString()) << "left over";
        {
            auto server = Server();
            QVERIFY(server->Listening());
            struct stat st {};
            QCOMPARE(::lstat(SocketPath().toLocal8Bit().constData(), &st), 0);
            QVERIFY(S_ISSOCK(st.st_mode));
            QCOMPARE(st.st_mode & 0777, 0600u);
        }
        QVERIFY(!QFile::exists(SocketPath()));
    }

  private:
    QString SocketPath() const { return FRuntime.path() + "/PELTOTRAYWINDOW"; }

    std::unique_ptr<TRestoreServer> Server() {
        return std::make_unique<TRestoreServer>([this] { ++FRestores; }, [this] { ++FQuits; });
    }

    QTemporaryDir FRuntime;
    std::atomic<int> FRestores{0};
    std::atomic<int> FQuits{0};
};

QTEST_MAIN(RestoreServerTest)
#include "RestoreServer_qtest.moc"

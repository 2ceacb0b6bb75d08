/*
 * Carries a signal from its handler to the event loop as one byte in a pipe. The constructor
 * installs the handlers last, once pipe and notifier exist; Receive empties the pipe and calls
 * FOnEnd once. The pipe's ends are file-wide because a handler is given only the signal's number.
 */
#include "app/gui/platform/EndSignals.h"

#include "foundation/Log.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace pelto::gui {
namespace {

constexpr int EndingSignals[] = {SIGTERM, SIGHUP, SIGINT};

// The pipe's ends: read by the event loop, written by the handler.
int pipeRead = -1;
int pipeWrite = -1;

void Handler(int Signal) {
    // The write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(Signal);
    // A full pipe already holds a request to end; nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t written = ::write(pipeWrite, &number, 1);
    errno = saved;
}

} // namespace

TEndSignals::TEndSignals(std::function<void(int Signal)> OnEnd, QObject* Parent)
    : QObject(Parent), FOnEnd(std::move(OnEnd)) {
    int ends[2];
    // O_NONBLOCK keeps the handler from waiting on a full pipe and ends Receive's loop on an empty
    // one.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        WriteLog("Signals: no pipe; a signal ends the program at once");
        return;
    }
    pipeRead = ends[0];
    pipeWrite = ends[1];
    FNotifier = new QSocketNotifier(pipeRead, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TEndSignals::Receive);
    struct sigaction action {};
    action.sa_handler = Handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : EndingSignals)
        ::sigaction(signal, &action, nullptr);
}

TEndSignals::~TEndSignals() {
    if (pipeRead < 0)
        return;
    // Done before the pipe closes, so that no handler writes to a closed or reused descriptor.
    for (int signal : EndingSignals)
        ::signal(signal, SIG_DFL);
    delete FNotifier;
    ::close(pipeRead);
    ::close(pipeWrite);
    pipeRead = pipeWrite = -1;
}

void TEndSignals::Receive() {
    unsigned char number = 0;
    // Of several waiting signals the last counts: bytes 2 and 15 give one FOnEnd(15).
    int last = 0;
    while (::read(pipeRead, &number, 1) == 1)
        last = number;
    if (last == 0)
        return;
    WriteLog("Signal " + std::to_string(last) + " received: ending");
    FOnEnd(last);
}

} // namespace pelto::gui

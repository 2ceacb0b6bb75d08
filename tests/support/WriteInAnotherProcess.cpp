/*
 * Forks a child that copies Content with WriteDeviceFile and stops halfway, using two pipes as a
 * handshake. The child reports on one that half is written, then blocks on the other until Finish
 * sends a byte. The constructor returns once the report or the end of that pipe arrives, and the
 * destructor kills a child that was not finished.
 */
#include "tests/support/WriteInAnotherProcess.h"

#include "device/drive/DeviceFileWriter.h"

#include <csignal>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace pelto::test {

WriteInAnotherProcess::WriteInAnotherProcess(const std::string& Destination,
                                             const std::string& Content) {
    // In each pipe, [0] is the reading end and [1] the writing end.
    int go[2];
    int writing[2];
    if (::pipe(go) != 0)
        return;
    if (::pipe(writing) != 0) {
        ::close(go[0]);
        ::close(go[1]);
        // FPid is still -1 here, so Writing() and Finish() both give false.
        return;
    }
    FPid = ::fork();
    // The child drops its copies of the parent's ends; with go[1] still open here, its read would
    // not see the parent closing the pipe. It leaves by _exit, which skips the exit handlers and
    // stream buffers inherited from the test program.
    if (FPid == 0) {
        ::close(go[1]);
        ::close(writing[0]);
        const TStatus written = WriteDeviceFile(Destination, [&](const std::string& Temporary) {
            std::ofstream file(Temporary, std::ios::binary | std::ios::trunc);
            // Five bytes are split into 2 and 3.
            const size_t half = Content.size() / 2;
            // Without the flush the half could still sit in the stream's buffer when the parent is
            // told of it.
            file.write(Content.data(), static_cast<std::streamsize>(half)).flush();
            char signal = 'w';
            char answer = 0;
            if (::write(writing[1], &signal, 1) != 1 || ::read(go[0], &answer, 1) != 1)
                return TStatus(Fail(EFailure::Cancelled, "not let go on"));
            file.write(Content.data() + half, static_cast<std::streamsize>(Content.size() - half));
            file.close();
            // Tested after close, so that an error in the last flush counts as well.
            return file ? TStatus() : TStatus(Fail(EFailure::DeviceWrite, "not written"));
        });
        ::_exit(written ? 0 : 1);
    }
    ::close(go[0]);
    ::close(writing[1]);
    FGo = go[1];
    char signal = 0;
    // The child's end closes when it ends, so this never waits for a child that failed.
    FWriting = FPid > 0 && ::read(writing[0], &signal, 1) == 1;
    ::close(writing[0]);
}

WriteInAnotherProcess::~WriteInAnotherProcess() {
    if (FGo >= 0)
        ::close(FGo);
    if (FPid > 0) {
        ::kill(FPid, SIGKILL);
        ::waitpid(FPid, nullptr, 0);
    }
}

// Works once: clearing FPid makes a second call return false and keeps the destructor from
// signalling a process already reaped.
bool WriteInAnotherProcess::Finish() {
    if (FPid <= 0)
        return false;
    const char go = 'g';
    const bool told = ::write(FGo, &go, 1) == 1;
    int status = 0;
    const bool ended = ::waitpid(FPid, &status, 0) == FPid;
    FPid = -1;
    return told && ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace pelto::test

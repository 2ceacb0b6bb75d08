/*
 * Waits in a thread of its own for the done event, the Signals event or the deadline, whichever
 * comes first. The done event, set by the destructor, lets the thread return and be joined; the
 * other two terminate the process.
 */
#include "app/cli/platform/StopGuard.h"

#include "app/cli/Options.h"
#include "foundation/Log.h"

#include <windows.h>

#include <csignal>
#include <string>

namespace pelto::cli {
namespace {

[[noreturn]] void EndNow(std::FILE* Out, const std::string& Line, int Status) {
    WriteLog(Line);
    std::fprintf(Out, "%s\n", Line.c_str());
    std::fflush(Out);
    // Threads that hang in a call are not joined; exit handlers would wait for them.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(Status));
    // TerminateProcess is not declared as never returning, ExitProcess is: this keeps the promise
    // of [[noreturn]].
    ExitProcess(static_cast<UINT>(Status)); // not reached
}

} // namespace

// The done event is manual-reset and starts unmarked; once set it stays marked, so the thread
// finds it even when it comes to wait later.
TStopGuard::TStopGuard(platform::TWaitObject Signals, std::chrono::milliseconds Limit,
                       std::FILE* Out)
    : FDoneFd(reinterpret_cast<intptr_t>(CreateEventW(nullptr, TRUE, FALSE, nullptr))) {
    FThread = std::thread([this, Signals, Limit, Out] { Watch(Signals.Native, Limit, Out); });
}

TStopGuard::~TStopGuard() {
    // Set before the join, so that the thread wakes, and closed only after it, when nothing waits
    // on the handle.
    SetEvent(reinterpret_cast<HANDLE>(FDoneFd));
    FThread.join();
    CloseHandle(reinterpret_cast<HANDLE>(FDoneFd));
}

void TStopGuard::Watch(intptr_t Signals, std::chrono::milliseconds Limit, std::FILE* Out) const {
    const auto deadline = std::chrono::steady_clock::now() + Limit;
    const HANDLE objects[] = {reinterpret_cast<HANDLE>(FDoneFd), reinterpret_cast<HANDLE>(Signals)};
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Keeps a negative rest from the wait, where the cast to DWORD would make it a huge one.
        // Fractions are dropped: under 1 ms left counts as over, and a Limit of 1500 ms is
        // reported as 1 s.
        if (left.count() <= 0)
            EndNow(Out,
                   "Not stopped within " + std::to_string(Limit.count() / 1000) +
                       " s (a device or a server does not answer); ending now.",
                   esFailed);
        // Without a Signals event only the first object is waited on. When both are marked the
        // lower index is returned, so a completed stop wins over a late press. A timeout matches
        // neither test below and goes round to the deadline check.
        const DWORD woke = WaitForMultipleObjects(Signals >= 0 ? 2 : 1, objects, FALSE,
                                                  static_cast<DWORD>(left.count()));
        if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED)
            return;
        // The console knows no signal numbers: every press counts as SIGINT does.
        if (woke == WAIT_OBJECT_0 + 1)
            EndNow(Out, "Interrupted again; ending now.", 128 + SIGINT);
    }
}

} // namespace pelto::cli

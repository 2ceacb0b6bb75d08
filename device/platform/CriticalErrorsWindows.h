#pragma once

#include <windows.h>

namespace pelto::platform {

// While one lives, an empty card reader or a drive that is not ready fails the calls of
// this thread instead of asking the user in a system dialog. Per thread, so that the probes
// of one thread never change what another one shows.
class TNoCriticalErrorDialogs {
  public:
    TNoCriticalErrorDialogs() {
        if (!::SetThreadErrorMode(::GetThreadErrorMode() | SEM_FAILCRITICALERRORS, &FSaved))
            FRestore = false;
    }
    ~TNoCriticalErrorDialogs() {
        if (FRestore)
            ::SetThreadErrorMode(FSaved, nullptr);
    }
    TNoCriticalErrorDialogs(const TNoCriticalErrorDialogs&) = delete;
    TNoCriticalErrorDialogs& operator=(const TNoCriticalErrorDialogs&) = delete;

  private:
    DWORD FSaved = 0;
    bool FRestore = true;
};

} // namespace pelto::platform

#pragma once

#include <string>
#include <sys/types.h>

namespace pelto::test {

// Another program writing a file onto a drive through the drive writer, caught in the middle
// of it: a child process whose copy has written half of Content into its temporary file and
// waits there until Finish. Writing() is false when the child never got that far.
class WriteInAnotherProcess {
  public:
    WriteInAnotherProcess(const std::string& Destination, const std::string& Content);
    ~WriteInAnotherProcess();
    WriteInAnotherProcess(const WriteInAnotherProcess&) = delete;
    WriteInAnotherProcess& operator=(const WriteInAnotherProcess&) = delete;

    bool Writing() const { return FWriting; }
    // Lets the copy write the rest and the writer put the file in place; true when the child's
    // write succeeded.
    bool Finish();

  private:
    pid_t FPid = -1;
    int FGo = -1; // written by this process: the copy may go on
    bool FWriting = false;
};

} // namespace pelto::test

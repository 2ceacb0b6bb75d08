/*
 * Serves the emulator's requests to the system with POSIX calls and an eventfd. Local files are
 * plain descriptors carried in a TLocalFile, and failures come back as -1, false or None without
 * the cause. OpenLocalFile gets its flags from OpenFlags; the other file functions take the
 * descriptor it returned until CloseLocalFile ends it.
 */
#include "LocalSystem.h"

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace pelto::rapiemu {
namespace {

// Read and Write with RAPI_CREATE_NEW give O_RDWR, O_CREAT and O_EXCL, so an existing file makes
// the open fail. With neither access asked for, the file opens for reading.
int OpenFlags(bool Read, bool Write, uint32_t Disposition) {
    const int flags = O_CLOEXEC | (Read && Write ? O_RDWR : Write ? O_WRONLY : O_RDONLY);
    switch (Disposition) {
    case RAPI_CREATE_NEW:
        return flags | O_CREAT | O_EXCL;
    case RAPI_CREATE_ALWAYS:
        return flags | O_CREAT | O_TRUNC;
    case RAPI_OPEN_EXISTING:
        return flags;
    case RAPI_OPEN_ALWAYS:
        return flags | O_CREAT;
    case RAPI_TRUNCATE_EXISTING:
        return flags | O_TRUNC;
    default:
        return -1;
    }
}

} // namespace

RAPI_EVENT MakeConnectionEvent() {
    // The counter starts at 0, so the descriptor becomes readable only once SignalConnectionEvent
    // adds 1, and stays so until someone reads it. Being non-blocking, an early read fails instead
    // of waiting.
    const int event = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return event < 0 ? RAPI_NO_EVENT : event;
}

void SignalConnectionEvent(RAPI_EVENT Event) {
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(Event, &one, sizeof one);
}

void CloseConnectionEvent(RAPI_EVENT Event) {
    ::close(Event);
}

TLocalFile OpenLocalFile(const std::string& Path, bool Read, bool Write, uint32_t Disposition) {
    const int flags = OpenFlags(Read, Write, Disposition);
    // The mode applies only when the file is created, less the bits of the umask.
    return flags < 0 ? -1 : ::open(Path.c_str(), flags, 0644);
}

int64_t ReadLocalFile(TLocalFile File, void* Buffer, uint32_t Count) {
    // A count of 0 succeeds without touching Buffer, which CeReadFile lets be null in that case.
    return Count ? ::read(static_cast<int>(File), Buffer, Count) : 0;
}

int64_t WriteLocalFile(TLocalFile File, const void* Buffer, uint32_t Count) {
    return Count ? ::write(static_cast<int>(File), Buffer, Count) : 0;
}

int64_t SeekLocalFile(TLocalFile File, int64_t Distance, uint32_t Method) {
    const int whence = Method == RAPI_FILE_BEGIN     ? SEEK_SET
                       : Method == RAPI_FILE_CURRENT ? SEEK_CUR
                       : Method == RAPI_FILE_END     ? SEEK_END
                                                     : -1;
    return whence < 0 ? -1 : ::lseek(static_cast<int>(File), Distance, whence);
}

int64_t LocalFileSize(TLocalFile File) {
    struct stat info {};
    return ::fstat(static_cast<int>(File), &info) == 0 ? info.st_size : -1;
}

void CloseLocalFile(TLocalFile File) {
    ::close(static_cast<int>(File));
}

TLocalKind LocalKindOf(const std::string& Path) {
    struct stat info {};
    if (::stat(Path.c_str(), &info) != 0)
        return TLocalKind::None;
    return S_ISDIR(info.st_mode) ? TLocalKind::Folder : TLocalKind::File;
}

bool DeleteLocalFile(const std::string& Path) {
    return ::unlink(Path.c_str()) == 0;
}

bool MakeLocalFolder(const std::string& Path) {
    // Makes one level only: a missing parent or an existing entry gives false.
    return ::mkdir(Path.c_str(), 0755) == 0;
}

void WhenThreadEnds(void (*Done)()) {
    struct TThreadEnd {
        void (*Done)() = nullptr;
        ~TThreadEnd() {
            if (Done)
                Done();
        }
    };
    // Each thread has its own object, whose destructor runs Done on that thread as it ends. A
    // second call on the same thread replaces the function instead of adding one.
    thread_local TThreadEnd end;
    end.Done = Done;
}

std::optional<std::string> EnvironmentValue(const char* Name) {
    const char* value = std::getenv(Name);
    if (!value)
        return std::nullopt;
    return std::string(value);
}

} // namespace pelto::rapiemu

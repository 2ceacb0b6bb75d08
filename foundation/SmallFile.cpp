#include "foundation/SmallFile.h"

#include "foundation/Descriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelto {
namespace {

TSmallFileResult ReadAll(int Fd, size_t MaxSize, std::string& Content) {
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t got = ::read(Fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return sfUnreadable;
        if (got == 0)
            return sfRead;
        Content.append(buffer, static_cast<size_t>(got));
        // The file may have grown since it was measured.
        if (Content.size() > MaxSize)
            return sfTooLarge;
    }
}

} // namespace

TSmallFileResult ReadSmallFile(const std::string& FileName, size_t MaxSize, std::string& Content) {
    Content.clear();
    // Opening some devices has effects of its own: they are refused before any open.
    struct stat info {};
    if (::stat(FileName.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return sfNotRegular;
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const TDescriptor file{::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (file.Fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? sfMissing : sfUnreadable;
    // The name may have changed hands since it was looked at.
    if (::fstat(file.Fd, &info) != 0)
        return sfUnreadable;
    if (!S_ISREG(info.st_mode))
        return sfNotRegular;
    if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > MaxSize)
        return sfTooLarge;
    const TSmallFileResult result = ReadAll(file.Fd, MaxSize, Content);
    if (result != sfRead)
        Content.clear();
    return result;
}

} // namespace pelto

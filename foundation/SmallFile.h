#pragma once

#include <cstddef>
#include <string>

namespace pelto {

enum TSmallFileResult {
    sfRead,       // Content holds the whole file
    sfMissing,    // no such file
    sfNotRegular, // a folder, a FIFO, a device...: not read at all
    sfTooLarge,   // more than MaxSize bytes
    sfUnreadable, // it exists but cannot be opened or read
};

// Reads a whole regular file of at most MaxSize bytes, for configuration files a user
// may point anywhere: a FIFO never blocks, a device is never read, and no more than
// MaxSize + 1 bytes are ever taken in. Content is empty unless the result is sfRead.
// Any thread.
TSmallFileResult ReadSmallFile(const std::string& FileName, size_t MaxSize, std::string& Content);

} // namespace pelto

/*
 * Checks whether a name sent by a server can become a file name, and passes refused ones on for
 * logging.
 */
#include "update/download/ServerFileName.h"

#include "update/download/RefusedLines.h"

#include <algorithm>

namespace pelto {

bool IsSafeServerFileName(std::string_view Name) {
    if (Name.find_first_not_of(" .") == std::string_view::npos)
        return false; // nothing left of it
    if (Name.find_first_of("/\\") != std::string_view::npos ||
        Name.find("..") != std::string_view::npos)
        return false;
    return std::none_of(Name.begin(), Name.end(), [](char c) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as control
        // characters.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

bool AcceptServerFileName(std::string_view Name, TRefusedLines& Refused) {
    if (IsSafeServerFileName(Name))
        return true;
    Refused.Refuse(Name);
    return false;
}

} // namespace pelto

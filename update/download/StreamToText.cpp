/*
 * Makes raw bytes printable for the log by calling PrintableText.
 */
#include "update/download/StreamToText.h"

#include "foundation/PrintableText.h"

namespace pelto {

std::string StreamToText(std::string_view Stream) {
    return PrintableText(Stream);
}

} // namespace pelto

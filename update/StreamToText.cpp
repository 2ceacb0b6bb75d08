/*
 * Copies a byte stream into text of equal length, with each control byte replaced by a point.
 */
#include "update/StreamToText.h"

namespace pelto {

std::string StreamToText(std::string_view Stream) {
    std::string text(Stream);
    for (char& c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control bytes
        // without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            c = '.';
    }
    return text;
}

} // namespace pelto

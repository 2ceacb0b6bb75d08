#include "report/MailEncoding.h"

#include "foundation/Utf8.h"

namespace pelto {
namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

void AppendHex(std::string& Out, unsigned char Byte) {
    Out += '=';
    Out += HexDigits[Byte >> 4];
    Out += HexDigits[Byte & 0x0F];
}

// One line as quoted-printable, with soft breaks before it grows past 76 characters.
void AppendQuotedLine(std::string& Out, std::string_view Line) {
    size_t column = 0;
    for (size_t i = 0; i < Line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(Line[i]);
        const bool last = i + 1 == Line.size();
        // A blank at the end of a line would be lost on the way.
        const bool literal =
            (byte >= 33 && byte <= 126 && byte != '=') || ((byte == ' ' || byte == '\t') && !last);
        const size_t width = literal ? 1 : 3;
        // The last character may use the column a soft break would need.
        if (column + width > (last ? 76 : 75)) {
            Out += "=\r\n";
            column = 0;
        }
        if (literal)
            Out += static_cast<char>(byte);
        else
            AppendHex(Out, byte);
        column += width;
    }
    Out += "\r\n";
}

bool IsPlainHeaderText(std::string_view Text) {
    for (const char c : Text)
        if (c < 0x20 || c > 0x7E)
            return false;
    return true;
}

} // namespace

std::string QuotedPrintable(const std::vector<std::string>& Lines) {
    std::string body;
    for (const std::string& line : Lines)
        AppendQuotedLine(body, line);
    return body;
}

std::string EncodeHeaderText(std::string_view Text) {
    if (IsPlainHeaderText(Text))
        return std::string(Text);
    // Each encoded word stays within 75 characters; words are joined by folding.
    constexpr size_t MaxPayload = 75 - 12; // "=?UTF-8?Q?" and "?="
    std::string result;
    std::string word;
    for (size_t at = 0; at < Text.size();) {
        char32_t ignored = 0;
        size_t length = DecodeUtf8At(Text, at, ignored);
        if (length == 0)
            length = 1; // a stray byte travels as it is, encoded
        std::string encoded;
        for (size_t i = at; i < at + length; ++i) {
            const auto byte = static_cast<unsigned char>(Text[i]);
            if (byte == ' ')
                encoded += '_';
            else if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                     (byte >= 'a' && byte <= 'z') || byte == '!' || byte == '*' || byte == '+' ||
                     byte == '-' || byte == '/')
                encoded += static_cast<char>(byte);
            else
                AppendHex(encoded, byte);
        }
        if (word.size() + encoded.size() > MaxPayload) {
            result += (result.empty() ? "" : "\r\n ") + ("=?UTF-8?Q?" + word + "?=");
            word.clear();
        }
        word += encoded;
        at += length;
    }
    if (!word.empty())
        result += (result.empty() ? "" : "\r\n ") + ("=?UTF-8?Q?" + word + "?=");
    return result;
}

} // namespace pelto

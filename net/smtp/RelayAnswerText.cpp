#include "net/smtp/RelayAnswerText.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace pelto {
namespace {

constexpr std::string_view Hidden = "(hidden)";

// The value of a base64 digit (standard or URL-safe alphabet); -1 for anything else.
int DigitValue(char C) {
    if (C >= 'A' && C <= 'Z')
        return C - 'A';
    if (C >= 'a' && C <= 'z')
        return C - 'a' + 26;
    if (C >= '0' && C <= '9')
        return C - '0' + 52;
    if (C == '+' || C == '-')
        return 62;
    if (C == '/' || C == '_')
        return 63;
    return -1;
}

// The bytes that the digits of Run stand for, as far as they go; a partial last group
// gives what it holds. Short runs and broken padding are all decoded alike, since a quote
// may cut a response anywhere.
std::string DecodeDigits(std::string_view Run) {
    std::string bytes;
    uint32_t bits = 0;
    int count = 0;
    for (char c : Run) {
        const int value = DigitValue(c);
        if (value < 0)
            break;
        bits = (bits << 6) | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return bytes;
}

bool HoldsSecret(std::string_view Text, const std::vector<std::string>& Secrets) {
    return std::any_of(Secrets.begin(), Secrets.end(), [Text](const std::string& Secret) {
        return !Secret.empty() && Text.find(Secret) != std::string_view::npos;
    });
}

// Whether a run of base64 digits is, or holds at any of the four alignments, the
// encoding of text with a secret in it.
bool EncodesSecret(std::string_view Run, const std::vector<std::string>& Secrets) {
    for (size_t offset = 0; offset < 4 && offset < Run.size(); ++offset)
        if (HoldsSecret(DecodeDigits(Run.substr(offset)), Secrets))
            return true;
    return false;
}

} // namespace

std::string LoginAnswerText(std::string_view Line) {
    const size_t code = std::min<size_t>(3, Line.size());
    const bool digits = std::all_of(Line.begin(), Line.begin() + static_cast<std::ptrdiff_t>(code),
                                    [](char c) { return c >= '0' && c <= '9'; });
    return (digits ? std::string(Line.substr(0, code)) + " " : std::string()) +
           "(text hidden: an answer to the login)";
}

std::string AnswerWithoutSecrets(std::string_view Line, const std::vector<std::string>& Secrets) {
    // Secrets as they are first: a password may hold characters that are no base64 digits.
    std::string text(Line);
    for (const std::string& secret : Secrets) {
        if (secret.empty())
            continue;
        for (size_t at = text.find(secret); at != std::string::npos;
             at = text.find(secret, at + Hidden.size()))
            text.replace(at, secret.size(), Hidden);
    }
    std::string result;
    size_t i = 0;
    while (i < text.size()) {
        if (DigitValue(text[i]) < 0) {
            result += text[i++];
            continue;
        }
        size_t end = i;
        while (end < text.size() && DigitValue(text[end]) >= 0)
            ++end;
        while (end < text.size() && text[end] == '=')
            ++end;
        const std::string_view run = std::string_view(text).substr(i, end - i);
        result += EncodesSecret(run, Secrets) ? std::string(Hidden) : std::string(run);
        i = end;
    }
    return result;
}

} // namespace pelto

#pragma once

#include <fmt/printf.h>

#include <string>
#include <string_view>

namespace pelto {

// printf-style formatting, checked at run time: a format that does not fit its
// arguments yields the format text itself instead of undefined behaviour.
template <typename... Args> std::string Format(std::string_view format, const Args&... args) {
    try {
        return fmt::sprintf(format, args...);
    } catch (const fmt::format_error&) {
        return std::string(format);
    }
}

} // namespace pelto

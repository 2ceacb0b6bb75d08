#pragma once

#include <string_view>

namespace pelto {

// Whether Text holds a control character (C0 with line breaks and tab, DEL, C1) or bytes
// that are not valid UTF-8: such text would add lines to a mail header or an SMTP command.
bool HasControlCharacter(std::string_view Text);

// An address that can stand in the envelope and a header: IsValidEmailAddress accepts it
// and it holds no control character (a quoted local part may hold a line break).
bool IsSafeMailAddress(std::string_view Address);

} // namespace pelto

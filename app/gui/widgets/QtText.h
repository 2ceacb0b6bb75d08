#pragma once

#include <QString>

#include <string>

namespace pelto::gui {

// The core's texts are UTF-8; a widget takes them as a QString.
inline QString Qs(const std::string& Text) {
    return QString::fromStdString(Text);
}

} // namespace pelto::gui

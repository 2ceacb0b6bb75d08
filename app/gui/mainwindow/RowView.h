#pragma once

// The rows' rules are the presenter's; the window draws what they say under its own names.
#include "app/presenter/RowView.h"

namespace pelto::gui {
using presenter::KilobytesPerSecond;
using presenter::RowTitle;
using presenter::RowViewFor;
using presenter::TimeLeftText;
using presenter::TRowView;
} // namespace pelto::gui

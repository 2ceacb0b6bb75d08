#pragma once

#include <QImage>
#include <QSize>

namespace pelto::gui {

// What the window's first paint waits for most, made ready on a short thread of its own
// while the user-interface thread builds the window it has just asked the display to map:
// the font system (Qt's font database over the configuration that the program's start has
// read, and the default font's match), which the first text of the window would otherwise
// wait for;
// then the empty device picture, read and scaled to fit PictureRoom, which it answers. Both
// are thread-safe in their libraries: the user-interface thread asking for the same
// meanwhile waits for what is under way rather than doing it twice. Any thread but the
// user-interface thread.
QImage PrepareFirstPaint(QSize PictureRoom);

} // namespace pelto::gui

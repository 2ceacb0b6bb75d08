#pragma once

#include "foundation/PeltoTypes.h"

#include <QImage>
#include <QSize>
#include <QString>

namespace pelto::gui {

// "IMAGE_REGULAR", "IMAGE_PARA3", "IMAGE_IGC"; "IMAGE_NONE" for an unknown kind.
QString DevicePictureName(TPeltoType Kind);
// The picture of that name from the program's resources, opaque; null when there is none.
QImage LoadDevicePicture(const QString& Name);
// That picture scaled smoothly to fit Room, its proportions kept; null when there is none.
// Any thread.
QImage FittedDevicePicture(const QString& Name, QSize Room);
// The program's icon picture, as in the tray, the drawer and the About dialog.
QString ProgramIconPath();

} // namespace pelto::gui

/*
 * Asks Qt for its fonts only to have them loaded, discarding both answers, then returns the
 * picture for otUnknown.
 */
#include "app/gui/mainwindow/FirstPaint.h"

#include "app/gui/mainwindow/DevicePictures.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>

namespace pelto::gui {

QImage PrepareFirstPaint(QSize PictureRoom) {
    (void)QFontDatabase::families();
    (void)QFontMetrics(QFont()).height();
    return FittedDevicePicture(DevicePictureName(otUnknown), PictureRoom);
}

} // namespace pelto::gui

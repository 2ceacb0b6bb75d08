#include "app/gui/mainwindow/DevicePictures.h"

#include <QFile>
#include <QImageReader>

namespace pelto::gui {

QString DevicePictureName(TPeltoType Kind) {
    switch (Kind) {
    case otRegular:
        return "IMAGE_REGULAR";
    case otPara3:
        return "IMAGE_PARA3";
    case otIGC:
        return "IMAGE_IGC";
    default:
        return "IMAGE_NONE";
    }
}

QImage LoadDevicePicture(const QString& Name) {
    const QString path = ":/pictures/" + Name + ".bmp";
    if (!QFile::exists(path))
        return {};
    // Read as what it is: asked to guess, Qt loads every image plugin to hear whether one of
    // them reads it, which the window's start would wait for.
    QImageReader reader(path, "BMP");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

QImage FittedDevicePicture(const QString& Name, QSize Room) {
    const QImage image = LoadDevicePicture(Name);
    return image.isNull() ? image
                          : image.scaled(Room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QString ProgramIconPath() {
    return ":/pictures/PeltoUpdater.svg";
}

} // namespace pelto::gui

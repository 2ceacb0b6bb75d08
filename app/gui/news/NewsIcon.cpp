#include "app/gui/news/NewsIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace pelto::gui {
namespace {

// A folded news sheet with a headline and lines of text, in the given colours.
QPixmap NewsPicture(const QColor& Sheet, const QColor& Ink) {
    QPixmap picture(TNewsIcon::Width, TNewsIcon::Height);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath sheet;
    sheet.moveTo(3, 2);
    sheet.lineTo(21, 2);
    sheet.lineTo(27, 8);
    sheet.lineTo(27, 35);
    sheet.lineTo(3, 35);
    sheet.closeSubpath();
    painter.setPen(QPen(Ink, 1.5));
    painter.setBrush(Sheet);
    painter.drawPath(sheet);
    painter.drawLine(QPointF(21, 2), QPointF(21, 8));
    painter.drawLine(QPointF(21, 8), QPointF(27, 8));
    painter.fillRect(QRectF(7, 11, 16, 4), Ink);
    painter.setPen(QPen(Ink, 1.2));
    for (int y = 19; y <= 31; y += 4)
        painter.drawLine(QPointF(7, y), QPointF(23, y));
    return picture;
}

} // namespace

TNewsIcon::TNewsIcon(QWidget* Parent)
    : QWidget(Parent), FResting(NewsPicture(QColor(245, 245, 245), QColor(120, 120, 120))),
      FLit(NewsPicture(QColor(255, 244, 214), QColor(214, 120, 0))) {
    setFixedSize(Width, Height);
    setAttribute(Qt::WA_TransparentForMouseEvents); // clicks belong to the panel
    FAnimation.setStartValue(0.0);
    FAnimation.setEndValue(1.0);
    FAnimation.setDuration(DurationMs);
    connect(&FAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& Value) {
        FProgress = Value.toDouble();
        update();
    });
}

void TNewsIcon::Animate(bool Forward) {
    FAnimation.stop();
    // Already there: starting would rewind a backward run to the lit end first.
    if (FProgress == (Forward ? 1.0 : 0.0))
        return;
    FAnimation.setDirection(Forward ? QAbstractAnimation::Forward : QAbstractAnimation::Backward);
    // From where the blend is now, so that a quick leave after an enter does not jump.
    FAnimation.setCurrentTime(static_cast<int>(FProgress * DurationMs));
    FAnimation.start();
}

void TNewsIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setOpacity(1.0 - FProgress);
    painter.drawPixmap(0, 0, FResting);
    painter.setOpacity(FProgress);
    painter.drawPixmap(0, 0, FLit);
}

} // namespace pelto::gui

/*
 * Slides a panel of buttons in and out at the left edge by animating one width. Pointer events go
 * through Expand and Collapse, which act only at the exact end widths, while Open and Close go by
 * FOpen and so can turn a running slide round. Both ways meet in Animate, which flips FOpen as the
 * slide starts, not when it ends.
 */
#include "app/gui/mainwindow/SideDrawer.h"

#include <QApplication>
#include <QCursor>
#include <QEasingCurve>
#include <QLinearGradient>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>

namespace pelto::gui {

TSideDrawer::TSideDrawer(QWidget* Parent)
    : QWidget(Parent), FContent(new QWidget(this)),
      FAnimation(new QPropertyAnimation(this, "PanelWidth", this)) {
    setObjectName("SidePanel");
    setGeometry(0, -1, DesignWidth, 487);
    FContent->setGeometry(0, 0, DesignWidth, 487);
    connect(qApp, &QApplication::focusChanged, this, &TSideDrawer::FocusChanged);
    if (Parent)
        Parent->window()->installEventFilter(this);
}

void TSideDrawer::Init() {
    FWidthMax = DesignWidth;
    FWidthMin = 15;
    SetPanelWidth(FWidthMin);
    SetOpen(false);
}

void TSideDrawer::SetPanelWidth(qreal Width) {
    FWidth = Width;
    const int pixels = qRound(Width);
    resize(pixels, height());
    // At width 15 the content sits at x = 15 - 145 = -130, so only its rightmost 15 pixels show.
    FContent->move(pixels - DesignWidth, 0);
}

void TSideDrawer::Expand() {
    if (FWidth == FWidthMin) {
        FOpenedByKeys = false;
        Animate(FWidthMax, 240, true);
    }
}

void TSideDrawer::Open() {
    if (!FOpen) {
        FOpenedByKeys = true;
        Animate(FWidthMax, 240, true);
    }
}

void TSideDrawer::Close() {
    if (FOpen)
        Animate(FWidthMin, 360, false);
}

void TSideDrawer::SetOpen(bool Open) {
    // Set before the signal below: a slot that moves the focus at once re-enters FocusChanged,
    // which must already find the drawer closed.
    FOpen = Open;
    for (QPushButton* button : FContent->findChildren<QPushButton*>())
        button->setFocusPolicy(Open ? Qt::StrongFocus : Qt::NoFocus);
    if (!Open && FContent->isAncestorOf(QApplication::focusWidget()))
        emit FocusLeftBehind();
}

void TSideDrawer::FocusChanged(QWidget* Old, QWidget* Now) {
    // Now is null when the application loses the focus, and a dialog's control has another window:
    // neither closes the drawer.
    if (FOpen && Old && Now && FContent->isAncestorOf(Old) && !FContent->isAncestorOf(Now) &&
        Now->window() == window())
        Close();
}

void TSideDrawer::Collapse(QPoint Point) {
    if (FWidth != FWidthMax)
        return;
    // A leave towards one of the drawer's own children keeps it open.
    if (geometry().contains(Point))
        return;
    Animate(FWidthMin, 360, false);
}

void TSideDrawer::CloseUnlessPointed() {
    if (!FOpen || !parentWidget())
        return;
    // A keyboard user goes on from the button that opened the dialog.
    if (FOpenedByKeys && FContent->isAncestorOf(window()->focusWidget()))
        return;
    // The open drawer's place: while it opens it is narrower than where the pointer went.
    const QRect open(pos(), QSize(qRound(FWidthMax), height()));
    if (!open.contains(parentWidget()->mapFromGlobal(QCursor::pos())))
        Close();
}

bool TSideDrawer::eventFilter(QObject* Watched, QEvent* Event) {
    const QEvent::Type type = Event->type();
    // Watched is the top-level window, whose modal dialog has just ended or which has just been
    // shown.
    if (type == QEvent::WindowUnblocked || type == QEvent::Show)
        CloseUnlessPointed();
    return QWidget::eventFilter(Watched, Event);
}

bool TSideDrawer::Animating() const {
    return FAnimation->state() == QAbstractAnimation::Running;
}

void TSideDrawer::Animate(qreal Target, int Milliseconds, bool Opening) {
    FAnimation->stop();
    FAnimation->setDuration(Milliseconds);
    // Starting from the current width avoids a jump on reversal: closed at 80, the drawer runs
    // from 80 to 15, still over the full 360 ms.
    FAnimation->setStartValue(FWidth);
    FAnimation->setEndValue(Target);
    FAnimation->setEasingCurve(Opening ? QEasingCurve::OutSine : QEasingCurve::InSine);
    FAnimation->start();
    SetOpen(Opening);
}

void TSideDrawer::enterEvent(QEnterEvent* Event) {
    QWidget::enterEvent(Event);
    Expand();
}

void TSideDrawer::leaveEvent(QEvent* Event) {
    QWidget::leaveEvent(Event);
    // Collapse compares the point with geometry(), which is in the parent's coordinates.
    if (parentWidget())
        Collapse(parentWidget()->mapFromGlobal(QCursor::pos()));
}

void TSideDrawer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Spans the current width, so the fade ends at the right edge throughout a slide.
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0, QColor(0x6A, 0x6A, 0x6A));
    gradient.setColorAt(1, QColor(0x6A, 0x6A, 0x6A, 0));
    painter.fillRect(rect(), gradient);
}

} // namespace pelto::gui

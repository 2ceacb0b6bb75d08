#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include <initializer_list>

class QAbstractButton;
class QComboBox;
class QLabel;
class QWidget;

namespace pelto::gui {

// Texts that fit their places in every language. The windows are laid out for English; a
// text that is longer in another language first wraps where its place leaves room for
// more lines, then shrinks (to four fifths of its size at least), and what still does not
// fit is elided, with the whole text as tooltip and accessible name. A trailing number (a
// version, a percentage) is never elided. A text that fits is left exactly as designed.

// Fits every label, button and combo box of Root (Root included), fixed places only: the
// controls of layouts grow by themselves. Cheap when nothing changed since the last call.
void FitTexts(QWidget* Root);
void FitText(QLabel* Label);
void FitText(QAbstractButton* Button);
void FitText(QComboBox* Combo);

// Texts of one kind in a window (row titles, statuses, buttons) share one size: each member
// of Group is shown at the smallest size that any of them needs, fitted whenever one of
// them is. The members are designed in one size.
void FitAsGroup(const QString& Group, std::initializer_list<QWidget*> Controls);

// The width and height a control's text may take where the control overlaps others (0:
// all of the control's).
void SetTextRoom(QWidget* Control, int Width, int Height);

// Leaves the control to its own fitting (the device name shrinks and elides by itself).
void ExcludeFromFit(QWidget* Control);

// The whole text a label or button stands for, also while it shows it elided.
QString WholeText(const QWidget* Control);

// The font the control was designed with, before any shrinking.
QFont DesignedFont(QWidget* Control);

// The room the control's text has: its contents without frame and margins, inside its
// parent.
QRect TextPlace(const QWidget* Control);

} // namespace pelto::gui

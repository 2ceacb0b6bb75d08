/*
 * Fits a text by trying the design font first and then smaller ones, and elides at the smallest
 * size when none fits. What a later call needs is kept in dynamic properties on the control
 * (design font, wrap, whole text, last text shown), so a repeated fit starts from the design again
 * and not from its own result. FitTexts hands the controls outside layouts to FitAny, which picks
 * the FitText overload. That overload records the design font and registers the control with
 * TResizeWatcher, which calls FitAny again on later resizes.
 */
#include "app/gui/shell/TextFit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace pelto::gui {
namespace {

// What a control showed when it was fitted, the whole text behind it, its design font and
// word wrap, and whether the tooltip is the fitter's.
constexpr char ShownKey[] = "FitShown";
constexpr char WholeKey[] = "FitWhole";
constexpr char FontKey[] = "FitDesignFont";
constexpr char WrapKey[] = "FitDesignWrap";
constexpr char TipKey[] = "FitTip";
constexpr char DesignTipKey[] = "FitDesignTip";
// Set once the combo box's tooltip handler is connected, so that repeated fits add no second
// connection.
constexpr char ConnectedKey[] = "FitConnected";
constexpr char WatchedKey[] = "FitWatched";
constexpr char DesignNameKey[] = "FitDesignName";
constexpr char SkipKey[] = "FitSkip";
constexpr char RoomKey[] = "FitRoom";
constexpr double SmallestShare = 0.8;
constexpr int ButtonPadding = 3;

// A control counts as managed as soon as its parent has a layout, even if it was not added to that
// layout. A control without a parent is not managed.
bool Managed(const QWidget* Control) {
    const QWidget* parent = Control->parentWidget();
    return parent && parent->layout() != nullptr;
}

// The text the control stands for: what it shows, unless that is the fitter's own shortening.
QString Whole(const QWidget* Control, const QString& Shown) {
    // With "Download finished" shown as "Downl…", the label's text still equals FitShown and the
    // long text is returned. After other code sets "Ready", the two differ and "Ready" becomes the
    // whole text.
    if (Control->property(ShownKey).toString() == Shown && Control->property(WholeKey).isValid())
        return Control->property(WholeKey).toString();
    return Shown;
}

// The first call fixes the design font, so it has to come before any shrinking; otherwise a
// reduced font would be taken for the design. A font set by other code afterwards is not picked
// up.
QFont DesignFont(QWidget* Control) {
    if (!Control->property(FontKey).isValid())
        Control->setProperty(FontKey, Control->font());
    return Control->property(FontKey).value<QFont>();
}

// The sizes to try, from the design's down to the smallest allowed.
std::vector<QFont> Sizes(const QFont& Design) {
    // Largest first and never empty: callers take the first size that fits and fall back to the
    // last. A 10 pt design gives 10, 9.5, 9, 8.5 and 8, where the small tolerance keeps rounding
    // from losing the 8. A 13 px design has its limit at 10.4, rounded up to 11, and gives 13, 12
    // and 11.
    std::vector<QFont> fonts{Design};
    QFont font = Design;
    if (Design.pointSizeF() > 0) {
        const double smallest = Design.pointSizeF() * SmallestShare;
        for (double size = Design.pointSizeF() - 0.5; size >= smallest - 1e-6; size -= 0.5) {
            font.setPointSizeF(size);
            fonts.push_back(font);
        }
    } else if (Design.pixelSize() > 0) {
        const int smallest = static_cast<int>(std::ceil(Design.pixelSize() * SmallestShare));
        for (int size = Design.pixelSize() - 1; size >= smallest; --size) {
            font.setPixelSize(size);
            fonts.push_back(font);
        }
    }
    return fonts;
}

// One line elided at the right, keeping a trailing number ("5.12", "(45 %)") whole.
QString ElideLine(const QFontMetrics& Metrics, const QString& Text, int Width) {
    static const QRegularExpression number(R"(\s+\(?[0-9][0-9.,:%()/ -]*$)");
    const QRegularExpressionMatch match = number.match(Text);
    // The tail includes the space before the number: "Firmware 5.12" splits into "Firmware" and "
    // 5.12", and only the first part is shortened. When the room left is no wider than one letter
    // and the ellipsis, the text is elided as a whole, number included.
    if (match.hasMatch() && match.capturedStart() > 0) {
        const QString tail = match.captured();
        const int room = Width - Metrics.horizontalAdvance(tail);
        if (room > Metrics.horizontalAdvance(QStringLiteral("W…")))
            return Metrics.elidedText(Text.left(match.capturedStart()), Qt::ElideRight, room) +
                   tail;
    }
    return Metrics.elidedText(Text, Qt::ElideRight, Width);
}

// Word-wrapped lines of Text in Width.
QStringList WrappedLines(const QFont& Font, const QString& Text, int Width) {
    QTextLayout layout(Text, Font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text the line takes, so its start and length can be read only
        // after this call.
        line.setLineWidth(Width);
        lines << Text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

// Lines that fill Place, the last elided.
QString ElideLines(const QFont& Font, const QString& Text, const QRect& Place) {
    const QFontMetrics metrics(Font);
    const int count = std::max(1, Place.height() / metrics.lineSpacing());
    if (count == 1)
        return ElideLine(metrics, Text, Place.width());
    QStringList lines = WrappedLines(Font, Text, Place.width());
    // A place 40 high with a line spacing of 15 holds two lines. Of four wrapped lines the first
    // stays, and the other three are joined and elided into the second.
    if (lines.size() > count) {
        QStringList rest = lines.mid(count - 1);
        lines = lines.mid(0, count - 1);
        lines << ElideLine(metrics, rest.join(' '), Place.width());
    }
    return lines.join('\n');
}

// Looks at the width only, not at the height; a text with line breaks of its own never passes.
bool FitsOneLine(const QFont& Font, const QString& Text, const QRect& Place) {
    return !Text.contains('\n') && QFontMetrics(Font).horizontalAdvance(Text) <= Place.width();
}

bool FitsWrapped(const QFont& Font, const QString& Text, const QRect& Place, int Alignment) {
    // The very tall rectangle leaves the height open, so the result is what the text needs. A
    // single word wider than the place is not broken and fails the width test.
    const QRect needed = QFontMetrics(Font).boundingRect(QRect(0, 0, Place.width(), 100000),
                                                         Alignment | Qt::TextWordWrap, Text);
    return needed.width() <= Place.width() && needed.height() <= Place.height();
}

// Shows Text on the control, with the whole text as tooltip and accessible name when the
// two differ; the control's own tooltip and name come back when they no longer do.
template <typename T> void Show(T* Control, const QString& WholeText, const QString& Text) {
    Control->setProperty(WholeKey, WholeText);
    Control->setProperty(ShownKey, Text);
    if (Control->text() != Text)
        Control->setText(Text);
    const bool elided = Text != WholeText;
    const bool ours = Control->property(TipKey).toBool();
    if (elided) {
        // The control's own tooltip and name are saved only on the change from whole to elided.
        // Saving them on a second elided fit would store the fitter's text as the design's.
        if (!ours) {
            Control->setProperty(DesignTipKey, Control->toolTip());
            Control->setProperty(DesignNameKey, Control->accessibleName());
        }
        Control->setToolTip(WholeText);
        Control->setAccessibleName(WholeText);
        Control->setProperty(TipKey, true);
    } else if (ours) {
        Control->setToolTip(Control->property(DesignTipKey).toString());
        Control->setAccessibleName(Control->property(DesignNameKey).toString());
        Control->setProperty(TipKey, false);
    }
}

void FitAny(QWidget* Control);

// Fits a control again when it or its parent changes size: the parent limits its place,
// and windows size their panels after their controls are made.
class TResizeWatcher : public QObject {
  public:
    static void Watch(QWidget* Control) {
        // One filter serves all controls and is never deleted, so it outlives the widgets it is
        // installed on.
        static TResizeWatcher* const watcher = new TResizeWatcher();
        if (Control->property(WatchedKey).toBool())
            return;
        Control->setProperty(WatchedKey, true);
        Control->installEventFilter(watcher);
        if (QWidget* parent = Control->parentWidget();
            parent && !parent->property(WatchedKey).toBool()) {
            parent->setProperty(WatchedKey, true);
            parent->installEventFilter(watcher);
        }
    }

  protected:
    bool eventFilter(QObject* Object, QEvent* Event) override {
        if (Event->type() != QEvent::Resize)
            return false;
        auto* widget = static_cast<QWidget*>(Object);
        // A stored design font marks a control that has been through fitting; other widgets are
        // passed over.
        if (widget->property(FontKey).isValid())
            FitAny(widget);
        for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->property(FontKey).isValid())
                FitAny(child);
        return false;
    }
};

// Setting an equal font again would cause needless updates on each repeated fit.
void SetFontIfNew(QWidget* Control, const QFont& Font) {
    if (Control->font() != Font)
        Control->setFont(Font);
}

} // namespace

// Takes effect at the next fit. A negative value makes the size invalid, and TextPlace then
// ignores both limits.
void SetTextRoom(QWidget* Control, int Width, int Height) {
    Control->setProperty(RoomKey, QSize(Width, Height));
}

// A control that was fitted before keeps its present font and text.
void ExcludeFromFit(QWidget* Control) {
    Control->setProperty(SkipKey, true);
}

QString WholeText(const QWidget* Control) {
    if (const auto* label = qobject_cast<const QLabel*>(Control))
        return Whole(label, label->text());
    if (const auto* button = qobject_cast<const QAbstractButton*>(Control))
        return Whole(button, button->text());
    return {};
}

// Not a plain read: the first call stores the current font as the design.
QFont DesignedFont(QWidget* Control) {
    return DesignFont(Control);
}

QRect TextPlace(const QWidget* Control) {
    QRect place = Control->contentsRect();
    if (const auto* button = qobject_cast<const QPushButton*>(Control)) {
        // Where the style draws the label, a little off the frame.
        QStyleOptionButton option;
        option.initFrom(button);
        option.features = button->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
        place = button->style()
                    ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
                    .adjusted(ButtonPadding, 0, -ButtonPadding, 0);
    } else if (const auto* combo = qobject_cast<const QComboBox*>(Control)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        place =
            combo->style()
                ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
                .adjusted(1, 0, -1, 0);
    }
    if (const QSize room = Control->property(RoomKey).toSize(); room.isValid()) {
        if (room.width() > 0)
            place.setWidth(std::min(place.width(), room.width()));
        if (room.height() > 0)
            place.setHeight(std::min(place.height(), room.height()));
    }
    // A place the parent does not show is no place.
    if (const QWidget* parent = Control->parentWidget(); parent && !Managed(Control)) {
        // Brings the parent's contents into the control's coordinates. In a parent 300 wide, a
        // control at x 250 and 100 wide gets a right edge of 299 - 250 = 49, which leaves 50 for
        // the text. A control wholly past the edge gets a width of zero or less, which the FitText
        // overloads handle.
        const QRect room = parent->contentsRect().translated(-Control->pos());
        place.setRight(std::min(place.right(), room.right()));
        place.setBottom(std::min(place.bottom(), room.bottom()));
    }
    return place;
}

void FitText(QLabel* Label) {
    const QString shown = Label->text();
    // Measuring or eliding rich text as plain text would count and cut its tags.
    if (Label->property(SkipKey).toBool() || Label->textFormat() == Qt::RichText ||
        (Label->textFormat() == Qt::AutoText && Qt::mightBeRichText(shown)))
        return;
    const QString whole = Whole(Label, shown);
    const QFont design = DesignFont(Label);
    TResizeWatcher::Watch(Label);
    // Stored before the first change below, since fitting switches the wrap on and off itself.
    if (!Label->property(WrapKey).isValid())
        Label->setProperty(WrapKey, Label->wordWrap());
    const bool designWrap = Label->property(WrapKey).toBool();
    const QRect place = TextPlace(Label);
    // Without text or room the label returns to its design. It is already watched by now, so a
    // later resize fits it.
    if (whole.isEmpty() || place.width() <= 0 || place.height() <= 0) {
        SetFontIfNew(Label, design);
        Label->setWordWrap(designWrap);
        Show(Label, whole, whole);
        return;
    }
    const int alignment = static_cast<int>(Label->alignment());
    const std::vector<QFont> sizes = Sizes(design);
    for (const QFont& font : sizes) {
        // Wrapping is tried at each size before the next smaller one. A text 150 wide in a place
        // 100 wide and 30 high, with a line spacing of 15, fails as one line; if it wraps into two
        // lines it keeps the design size, with word wrap switched on.
        if ((!designWrap && FitsOneLine(font, whole, place)) ||
            FitsWrapped(font, whole, place, alignment)) {
            SetFontIfNew(Label, font);
            Label->setWordWrap(designWrap || !FitsOneLine(font, whole, place));
            Show(Label, whole, whole);
            return;
        }
    }
    SetFontIfNew(Label, sizes.back());
    // ElideLines has already put in the line breaks; the label must not wrap them a second time.
    Label->setWordWrap(false);
    Show(Label, whole, ElideLines(sizes.back(), whole, place));
}

void FitText(QAbstractButton* Button) {
    if (Button->property(SkipKey).toBool())
        return;
    const QString whole = Whole(Button, Button->text());
    const QFont design = DesignFont(Button);
    TResizeWatcher::Watch(Button);
    const QRect place = TextPlace(Button);
    const std::vector<QFont> sizes = Sizes(design);
    for (const QFont& font : sizes) {
        // Buttons stay on one line. With no text or no width the first pass already matches, so
        // the design font comes back.
        if (whole.isEmpty() || place.width() <= 0 ||
            QFontMetrics(font).horizontalAdvance(whole) <= place.width()) {
            SetFontIfNew(Button, font);
            Show(Button, whole, whole);
            return;
        }
    }
    SetFontIfNew(Button, sizes.back());
    Show(Button, whole, ElideLine(QFontMetrics(sizes.back()), whole, place.width()));
}

void FitText(QComboBox* Combo) {
    if (Combo->property(SkipKey).toBool())
        return;
    const QFont design = DesignFont(Combo);
    TResizeWatcher::Watch(Combo);
    const QRect place = TextPlace(Combo);
    // The widest entry decides the size, so choosing another entry does not change the font.
    // Entries added later count from the next fit on.
    auto widest = [Combo](const QFont& Font) {
        int width = 0;
        for (int i = 0; i < Combo->count(); ++i)
            width = std::max(width, QFontMetrics(Font).horizontalAdvance(Combo->itemText(i)));
        return width;
    };
    const std::vector<QFont> sizes = Sizes(design);
    // Stays the smallest size when no size fits; the entries' texts are not shortened.
    QFont chosen = sizes.back();
    for (const QFont& font : sizes) {
        if (widest(font) <= place.width()) {
            chosen = font;
            break;
        }
    }
    SetFontIfNew(Combo, chosen);
    // The list shows every entry whole, however narrow the box.
    Combo->view()->setMinimumWidth(
        std::max(Combo->width(), widest(chosen) + Combo->width() - place.width()));
    // Reads the font and place at the time of the call, so the one connection below stays right
    // after later fits. It replaces or clears whatever tooltip the combo box had.
    auto tip = [Combo] {
        const bool cut = QFontMetrics(Combo->font()).horizontalAdvance(Combo->currentText()) >
                         TextPlace(Combo).width();
        Combo->setToolTip(cut ? Combo->currentText() : QString());
    };
    tip();
    if (!Combo->property(ConnectedKey).toBool()) {
        Combo->setProperty(ConnectedKey, true);
        QObject::connect(Combo, &QComboBox::currentTextChanged, Combo, tip);
    }
}

namespace {

void FitAny(QWidget* Control) {
    if (auto* label = qobject_cast<QLabel*>(Control))
        FitText(label);
    else if (auto* button = qobject_cast<QAbstractButton*>(Control))
        FitText(button);
    else if (auto* combo = qobject_cast<QComboBox*>(Control))
        FitText(combo);
}

} // namespace

void FitTexts(QWidget* Root) {
    QList<QWidget*> controls = Root->findChildren<QWidget*>();
    controls.prepend(Root);
    // Asked of each control by itself: a control deep inside a laid-out window is still fitted
    // when its own parent has no layout.
    for (QWidget* control : controls)
        if (!Managed(control))
            FitAny(control);
}

} // namespace pelto::gui

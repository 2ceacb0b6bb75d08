#include "app/gui/widgets/TextFit.h"

#include "app/gui/widgets/TextLines.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <memory>
#include <vector>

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
constexpr char ConnectedKey[] = "FitConnected";
constexpr char WatchedKey[] = "FitWatched";
constexpr char DesignNameKey[] = "FitDesignName";
constexpr char SkipKey[] = "FitSkip";
constexpr char RoomKey[] = "FitRoom";
constexpr char GroupKey[] = "FitGroup";
constexpr char MembersKey[] = "FitMembers";
constexpr char PendingKey[] = "FitPending";
constexpr int ButtonPadding = 3;

bool Managed(const QWidget* Control) {
    const QWidget* parent = Control->parentWidget();
    return parent && parent->layout() != nullptr;
}

// The text the control stands for: what it shows, unless that is the fitter's own shortening.
QString Whole(const QWidget* Control, const QString& Shown) {
    if (Control->property(ShownKey).toString() == Shown && Control->property(WholeKey).isValid())
        return Control->property(WholeKey).toString();
    return Shown;
}

QFont DesignFont(QWidget* Control) {
    if (!Control->property(FontKey).isValid())
        Control->setProperty(FontKey, Control->font());
    return Control->property(FontKey).value<QFont>();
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
        auto* widget = static_cast<QWidget*>(Object);
        if (Event->type() == QEvent::Show && widget->property(PendingKey).toBool())
            FitAny(widget);
        if (Event->type() != QEvent::Resize)
            return false;
        if (widget->property(FontKey).isValid())
            FitAny(widget);
        for (QWidget* child : widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->property(FontKey).isValid())
                FitAny(child);
        return false;
    }
};

void SetFontIfNew(QWidget* Control, const QFont& Font) {
    if (Control->font() != Font)
        Control->setFont(Font);
}

} // namespace

void SetTextRoom(QWidget* Control, int Width, int Height) {
    Control->setProperty(RoomKey, QSize(Width, Height));
}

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
        const QRect room = parent->contentsRect().translated(-Control->pos());
        place.setRight(std::min(place.right(), room.right()));
        place.setBottom(std::min(place.bottom(), room.bottom()));
    }
    return place;
}

namespace {

// Each kind of control in two steps: the first step of its sizes at which it shows its
// whole text (the number of sizes when none does), and showing it at a step. A group's
// members are all shown at the largest step any of them needs.

bool Fittable(QLabel* Label) {
    return !Label->property(SkipKey).toBool() && Label->textFormat() != Qt::RichText &&
           (Label->textFormat() != Qt::AutoText || !Qt::mightBeRichText(Label->text()));
}

bool DesignWrap(QLabel* Label) {
    if (!Label->property(WrapKey).isValid())
        Label->setProperty(WrapKey, Label->wordWrap());
    return Label->property(WrapKey).toBool();
}

bool LabelFits(QLabel* Label, const QFont& Font, const QString& Whole, const QRect& Place) {
    return (!DesignWrap(Label) && FitsOneLine(Font, Whole, Place)) ||
           FitsWrapped(Font, Whole, Place, static_cast<int>(Label->alignment()));
}

size_t LabelStep(QLabel* Label) {
    const QString whole = Whole(Label, Label->text());
    const QRect place = TextPlace(Label);
    if (whole.isEmpty() || place.width() <= 0 || place.height() <= 0)
        return 0;
    const std::vector<QFont> sizes = FitSizes(DesignFont(Label));
    for (size_t step = 0; step < sizes.size(); ++step)
        if (LabelFits(Label, sizes[step], whole, place))
            return step;
    return sizes.size();
}

void ShowLabel(QLabel* Label, size_t Step) {
    const QString whole = Whole(Label, Label->text());
    const QFont design = DesignFont(Label);
    const bool designWrap = DesignWrap(Label);
    const QRect place = TextPlace(Label);
    if (whole.isEmpty() || place.width() <= 0 || place.height() <= 0) {
        SetFontIfNew(Label, design);
        Label->setWordWrap(designWrap);
        Show(Label, whole, whole);
        return;
    }
    const std::vector<QFont> sizes = FitSizes(design);
    const QFont& font = sizes[std::min(Step, sizes.size() - 1)];
    SetFontIfNew(Label, font);
    if (Step < sizes.size() && LabelFits(Label, font, whole, place)) {
        Label->setWordWrap(designWrap || !FitsOneLine(font, whole, place));
        Show(Label, whole, whole);
        return;
    }
    Label->setWordWrap(false);
    Show(Label, whole, ElideLines(font, whole, place));
}

size_t ButtonStep(QAbstractButton* Button) {
    const QString whole = Whole(Button, Button->text());
    const QRect place = TextPlace(Button);
    if (whole.isEmpty() || place.width() <= 0)
        return 0;
    const std::vector<QFont> sizes = FitSizes(DesignFont(Button));
    for (size_t step = 0; step < sizes.size(); ++step)
        if (QFontMetrics(sizes[step]).horizontalAdvance(whole) <= place.width())
            return step;
    return sizes.size();
}

void ShowButton(QAbstractButton* Button, size_t Step) {
    const QString whole = Whole(Button, Button->text());
    const QRect place = TextPlace(Button);
    const std::vector<QFont> sizes = FitSizes(DesignFont(Button));
    const QFont& font = sizes[std::min(Step, sizes.size() - 1)];
    SetFontIfNew(Button, font);
    if (whole.isEmpty() || place.width() <= 0 ||
        QFontMetrics(font).horizontalAdvance(whole) <= place.width())
        Show(Button, whole, whole);
    else
        Show(Button, whole, ElideLine(QFontMetrics(font), whole, place.width()));
}

int WidestEntry(const QComboBox* Combo, const QFont& Font) {
    int width = 0;
    for (int i = 0; i < Combo->count(); ++i)
        width = std::max(width, QFontMetrics(Font).horizontalAdvance(Combo->itemText(i)));
    return width;
}

size_t ComboStep(QComboBox* Combo) {
    const QRect place = TextPlace(Combo);
    const std::vector<QFont> sizes = FitSizes(DesignFont(Combo));
    for (size_t step = 0; step < sizes.size(); ++step)
        if (WidestEntry(Combo, sizes[step]) <= place.width())
            return step;
    return sizes.size();
}

void ShowCombo(QComboBox* Combo, size_t Step) {
    const QRect place = TextPlace(Combo);
    const std::vector<QFont> sizes = FitSizes(DesignFont(Combo));
    const QFont chosen = sizes[std::min(Step, sizes.size() - 1)];
    SetFontIfNew(Combo, chosen);
    // The list shows every entry whole, however narrow the box.
    Combo->view()->setMinimumWidth(
        std::max(Combo->width(), WidestEntry(Combo, chosen) + Combo->width() - place.width()));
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

// Makes Control ready for fitting (its design remembered, its size watched); false when
// it is not fitted at all.
bool Prepare(QWidget* Control) {
    auto* label = qobject_cast<QLabel*>(Control);
    if (Control->property(SkipKey).toBool() || (label && !Fittable(label)) ||
        (!label && !qobject_cast<QAbstractButton*>(Control) && !qobject_cast<QComboBox*>(Control)))
        return false;
    DesignFont(Control);
    TResizeWatcher::Watch(Control);
    return true;
}

size_t StepOf(QWidget* Control) {
    if (auto* label = qobject_cast<QLabel*>(Control))
        return LabelStep(label);
    if (auto* button = qobject_cast<QAbstractButton*>(Control))
        return ButtonStep(button);
    return ComboStep(static_cast<QComboBox*>(Control));
}

void ShowAt(QWidget* Control, size_t Step) {
    if (auto* label = qobject_cast<QLabel*>(Control))
        ShowLabel(label, Step);
    else if (auto* button = qobject_cast<QAbstractButton*>(Control))
        ShowButton(button, Step);
    else
        ShowCombo(static_cast<QComboBox*>(Control), Step);
}

// Control and the other members of its group in its window, in a fixed order.
// The members of a group, shared by each of them: a progress text is fitted at every step,
// and its group is known without a search through the window.
using TGroupMembers = std::shared_ptr<std::vector<QPointer<QWidget>>>;

std::vector<QWidget*> GroupOf(QWidget* Control) {
    const auto group = Control->property(MembersKey).value<TGroupMembers>();
    if (!group)
        return {Control};
    std::vector<QWidget*> members;
    for (const QPointer<QWidget>& widget : *group)
        if (widget && Prepare(widget))
            members.push_back(widget);
    return members;
}

// A control hidden on purpose, and of no group, is fitted as it shows: nobody sees it before,
// and the window's start need not measure its texts (in a face of their own, or a combo box's
// entries, whose list this makes). A group's members share a size whether they show or not.
bool FittedAtShow(QWidget* Control) {
    const bool later = Control->isHidden() &&
                       Control->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
                       !Control->property(MembersKey).isValid();
    Control->setProperty(PendingKey, later);
    return later;
}

void FitAny(QWidget* Control) {
    if (!Prepare(Control) || FittedAtShow(Control))
        return;
    const std::vector<QWidget*> members = GroupOf(Control);
    size_t step = 0;
    for (QWidget* member : members)
        step = std::max(step, StepOf(member));
    for (QWidget* member : members)
        ShowAt(member, step);
}

} // namespace

void FitText(QLabel* Label) {
    FitAny(Label);
}

void FitText(QAbstractButton* Button) {
    FitAny(Button);
}

void FitText(QComboBox* Combo) {
    FitAny(Combo);
}

void FitAsGroup(const QString& Group, std::initializer_list<QWidget*> Controls) {
    const auto members = std::make_shared<std::vector<QPointer<QWidget>>>();
    for (QWidget* control : Controls)
        members->emplace_back(control);
    for (QWidget* control : Controls) {
        control->setProperty(GroupKey, Group);
        control->setProperty(MembersKey, QVariant::fromValue(members));
    }
}

void FitTexts(QWidget* Root) {
    QList<QWidget*> controls = Root->findChildren<QWidget*>();
    controls.prepend(Root);
    // A group is fitted as a whole, once.
    QSet<QString> groups;
    for (QWidget* control : controls) {
        const QString group = control->property(GroupKey).toString();
        if (Managed(control) || (!group.isEmpty() && groups.contains(group)))
            continue;
        if (!group.isEmpty())
            groups.insert(group);
        FitAny(control);
    }
}

} // namespace pelto::gui

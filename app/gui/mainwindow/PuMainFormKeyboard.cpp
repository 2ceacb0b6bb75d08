// The main window for the keyboard and for screen readers: the names the controls are read
// out by, the Tab chain, the focus after each show and the drawer's shortcut.
#include "app/gui/mainwindow/PuMainForm.h"
#include "app/gui/mainwindow/SideDrawer.h"
#include "app/gui/mainwindow/TrayPresence.h"
#include "app/gui/widgets/QtText.h"
#include "app/presenter/DeviceChooser.h"
#include "foundation/TrFormat.h"
#include "foundation/Translate.h"

#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>

namespace pelto::gui {
namespace {

// NameControls runs again after each change of the device picture, so a name already in place is
// left alone and a screen reader is not told of a change that is none.
void SetAccessibleName(QWidget* Widget, const QString& Name) {
    if (Widget->accessibleName() != Name)
        Widget->setAccessibleName(Name);
}

// isHidden looks at the widget's own state, not at its ancestors', so a control counts even while
// the window around it is not on the screen. A policy without Tab focus rules the widget out.
bool TakesFocus(const QWidget* Widget) {
    return !Widget->isHidden() && Widget->isEnabled() && (Widget->focusPolicy() & Qt::TabFocus);
}

} // namespace

// UpdateDeviceImage calls this each time, because the picture is read out by the name of the
// device it shows.
void TPuMainForm::NameControls() {
    for (TUpdateType type : {utVersion, utAirspace, utMaps}) {
        const TRowControls& row = Row(type);
        const presenter::TRowLabels labels = presenter::RowLabels(type);
        SetAccessibleName(row.Progress, Qs(labels.ProgressName));
        SetAccessibleName(row.ProgressText, Qs(labels.TimeLeftName));
        SetAccessibleName(row.Corner, Qs(labels.CancelName));
    }
    SetAccessibleName(ComboPelto, Qs(Tr("Pelto shown")));
    LabelWhatsNew->setAccessibleDescription(
        Qs(Tr("Opens the list of changes of the new version in the web browser")));
    SetAccessibleName(SidePanel, Qs(Tr("Menu")));
    SetAccessibleName(SidePanelIconImage, Qs(Tr("Pelto Updater")));
    SetAccessibleName(SidePanelButtonImage, Qs(Tr("Menu handle")));
    SidePanelButtonImage->setAccessibleDescription(
        Qs(Tr("Point at the handle or press F10 to open the menu")));
    // Null without a device; DeviceNameText gets the pointer either way, as in RefreshView, so the
    // picture and the name label speak of the same device.
    const TPeltoInfo* dev = SelectedDevice();
    SetAccessibleName(ImagePelto, Qs(presenter::DeviceNameText(dev)));
}

// Runs once, at the end of CreateControls, when every control in the chain exists. A second run
// would add a second pair of shortcuts, and Qt signals a key held by two shortcuts as ambiguous
// instead of activating either.
void TPuMainForm::ChainTabOrder() {
    // A label takes no focus by itself; without this both Tab and TakesFocus would pass over the
    // link.
    LabelWhatsNew->setFocusPolicy(Qt::StrongFocus);
    std::vector<QWidget*> chain = {ComboPelto};
    for (const TRowControls& row : FRows) {
        chain.push_back(row.Button);
        chain.push_back(row.Corner);
    }
    // The drawer's buttons come last; they take the focus only while it is open.
    for (QWidget* widget :
         {static_cast<QWidget*>(LabelWhatsNew), static_cast<QWidget*>(ButtonRepair), PanelNews,
          static_cast<QWidget*>(SideButtonSettings),
          static_cast<QWidget*>(SideButtonTroubleshooting), static_cast<QWidget*>(SideButtonAbout),
          static_cast<QWidget*>(SideButtonExit), static_cast<QWidget*>(ButtonAppUpdate)})
        chain.push_back(widget);
    for (size_t i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
    for (QKeySequence key : {QKeySequence(Qt::Key_F10), QKeySequence(Qt::Key_Menu)})
        connect(new QShortcut(key, this), &QShortcut::activated, this, [this] { ToggleDrawer(); });
}

// The chooser, first in the Tab chain, is tried last here, so a row's button wins over it. When
// nothing takes the focus, it stays where it was.
void TPuMainForm::FocusFirstControl() {
    // Shown at the start, the window goes up before its controls are made.
    if (!PanelMain)
        return;
    std::vector<QWidget*> candidates;
    for (const TRowControls& row : FRows) {
        candidates.push_back(row.Button);
        candidates.push_back(row.Corner);
    }
    for (QWidget* widget :
         {static_cast<QWidget*>(LabelWhatsNew), static_cast<QWidget*>(ButtonRepair), PanelNews,
          static_cast<QWidget*>(ComboPelto)})
        candidates.push_back(widget);
    for (QWidget* widget : candidates)
        if (TakesFocus(widget)) {
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
}

void TPuMainForm::HoldRowFocus(TRowControls& Row, bool ButtonKept, bool CancelKept) {
    const QWidget* focus = focusWidget();
    // Has to be asked before the controls change: Qt moves the focus along the chain as soon as
    // its holder is hidden or disabled, and focusWidget would then name another control.
    if ((focus == Row.Button && !ButtonKept) || (focus == Row.Corner && !CancelKept)) {
        FFocusRow = &Row;
        setFocus(Qt::OtherFocusReason);
    }
}

void TPuMainForm::PlaceRowFocus(TRowControls& Row, bool Settled) {
    // ShowRowState calls this for whichever row it redraws; only the waiting row may end the wait.
    if (FFocusRow != &Row)
        return;
    // The user has put the focus elsewhere meanwhile.
    if (focusWidget() != this && focusWidget() != nullptr) {
        FFocusRow = nullptr;
        return;
    }
    std::vector<QWidget*> candidates = {Row.Corner, Row.Button};
    if (Settled) {
        const auto index = static_cast<size_t>(&Row - FRows.data());
        // Starting at 1 skips the row itself. From row 1 the order is row 2, then (1 + 2) % 3 =
        // row 0.
        for (size_t step = 1; step < FRows.size(); ++step) {
            const TRowControls& other = FRows[(index + step) % FRows.size()];
            candidates.insert(candidates.end(), {other.Button, other.Corner});
        }
    }
    for (QWidget* widget : candidates)
        if (TakesFocus(widget)) {
            FFocusRow = nullptr;
            widget->setFocus(Qt::OtherFocusReason);
            return;
        }
    // Settled with nothing to take it: the window keeps the focus, and Tab goes on from
    // the first control.
    if (Settled)
        FFocusRow = nullptr;
}

void TPuMainForm::ToggleDrawer() {
    if (SidePanel->IsOpen()) {
        SidePanel->Close();
        return;
    }
    // Opened first, since the drawer's buttons take the focus only while it is open.
    SidePanel->Open();
    SideButtonSettings->setFocus(Qt::ShortcutFocusReason);
}

void TPuMainForm::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    // A spontaneous show comes from the window system, as when a minimized window is restored; the
    // user's focus is then left alone.
    if (!Event->spontaneous())
        FocusFirstControl();
}

void TPuMainForm::UpdateTrayHint() {
    FTray->SetHint(Qs(presenter::TrayHint(FSession.Devices())));
}

} // namespace pelto::gui

// The device area of the main window: controls, the device list and the rows.
#include "app/gui/mainwindow/DevicePictures.h"
#include "app/gui/mainwindow/PuMainForm.h"
#include "app/gui/mainwindow/SideDrawer.h"
#include "app/gui/news/NewsPanel.h"
#include "app/gui/widgets/QtText.h"
#include "app/gui/widgets/TextFit.h"
#include "app/presenter/DeviceChooser.h"
#include "foundation/Translate.h"
#include "update/engine/UpdateRules.h"

#include <QComboBox>
#include <QCursor>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

namespace pelto::gui {
namespace {

// The window has a fixed size, and its places are worked out from these pixels: the left panel is
// 681 - 254 = 427 wide, and the rows have 254 - 2 * 15 = 224.
constexpr int ClientWidth = 681;
constexpr int ClientHeight = 485;
constexpr int MainWidth = 254;
constexpr int Padding = 15;
constexpr int MenuWidth = MainWidth - 2 * Padding;
constexpr int ComboHeight = 22;
constexpr int RepairTop = 377;
// RowTops, RowKinds and RowTypes run in step with FRows: one index means the same row in all of
// them, so a new row needs an entry in each.
constexpr int RowTops[] = {72, 136, 200};
constexpr int StatusLineHeight = 16;
constexpr int LinkGap = 6;
constexpr int CancelWidth = 45;
constexpr int CancelMaxWidth = 80;
constexpr int NewsHeight = 50;
const char* const RowKinds[] = {"Version", "Airspace", "Maps"};
constexpr TUpdateType RowTypes[] = {utVersion, utAirspace, utMaps};

// Each control is touched only when what it shows changes: the view is refreshed for
// every progress report.
void SetShown(QWidget* Widget, bool Shown) {
    // Equal means wrong here: hidden though it should show, or not hidden though it should be.
    if (Widget->isHidden() == Shown)
        Widget->setVisible(Shown);
}

void SetEnabled(QWidget* Widget, bool Enabled) {
    if (Widget->isEnabled() != Enabled)
        Widget->setEnabled(Enabled);
}

void SetText(QLabel* Label, const std::string& Text) {
    const QString text = Qs(Text);
    if (Label->text() != text)
        Label->setText(text);
}

QFont Weighted(const QFont& Base, QFont::Weight Weight) {
    QFont font = Base;
    font.setWeight(Weight);
    return font;
}

// A device's name holds its mount point, which may be long: the size shrinks to fit one
// line, and what still does not fit is elided in the middle.
void SetNameText(QLabel* Label, const std::string& Text) {
    const QString text = Qs(Text);
    // The tool tip holds the whole text, while the label may hold an elided one, so the tool tip
    // tells whether the name has changed. An empty text is not skipped, as an empty tool tip may
    // also mean that nothing was set yet.
    if (Label->toolTip() == text && !text.isEmpty())
        return;
    QFont font = Label->font();
    int size = 20;
    // Tries 20 down to 13 pixels. If none fits, the loop ends at 12 without having measured it.
    for (; size > 12; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).horizontalAdvance(text) <= Label->width())
            break;
    }
    // Needed when the loop ran out: the font still has 13 pixels then, while size is 12.
    font.setPixelSize(size);
    Label->setFont(font);
    // A text that fits comes back unchanged, so only a name too long even at 12 pixels loses its
    // middle.
    Label->setText(QFontMetrics(font).elidedText(text, Qt::ElideMiddle, Label->width()));
    Label->setToolTip(text);
}

QWidget* WhitePanel(QWidget* Parent, const char* Name) {
    auto* panel = new QWidget(Parent);
    panel->setObjectName(Name);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    return panel;
}

} // namespace

void TPuMainForm::SetUpWindow() {
    setObjectName("PuMainForm");
    // Qt hides a window whose flags are set anew, so this belongs before the first show. There is
    // no maximize button, in keeping with the fixed size.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(ClientWidth, ClientHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
}

// 681 - 254 - 30 = 397 by 485 - 50 - 40 = 395. Placed at (20, 30), the picture ends 10 pixels
// short of the left panel's right edge and 10 above the news. Being static, the size can be had
// before ImagePelto exists.
QSize TPuMainForm::PictureRoom() {
    return {ClientWidth - MainWidth - 30, ClientHeight - NewsHeight - 40};
}

// Makes the controls once, in an order that matters: first the widgets, then their final places
// through HideDeviceCombo, then the text groups fitted to those places, and last the Tab chain
// over all of them. Qt's parent links own the widgets; the members only point at them.
void TPuMainForm::CreateControls() {
    PanelLeft = WhitePanel(this, "PanelLeft");
    PanelLeft->setGeometry(0, 0, ClientWidth - MainWidth, ClientHeight);
    ImagePelto = new QLabel(PanelLeft);
    ImagePelto->setObjectName("ImagePelto");
    ImagePelto->setAlignment(Qt::AlignCenter);
    ImagePelto->setGeometry(QRect(QPoint(20, 30), PictureRoom()));
    ImagePelto->installEventFilter(this);
    PanelNews = new TNewsPanel(PanelLeft);
    PanelNews->setGeometry(0, ClientHeight - NewsHeight, PanelLeft->width(), NewsHeight);

    PanelMain = WhitePanel(this, "PanelMain");
    PanelMain->setGeometry(ClientWidth - MainWidth, 0, MainWidth, ClientHeight);
    ComboPelto = new QComboBox(PanelMain);
    ComboPelto->setObjectName("ComboPelto");
    // Meant for the user's choice. SelectedEntry and RebuildDeviceList block the combo's signals
    // while they change it, or RefreshView would be entered again from within itself.
    connect(ComboPelto, &QComboBox::currentIndexChanged, this, [this] {
        RefreshView();
        UpdateDeviceImage();
    });
    PanelMenu = new QWidget(PanelMain);
    PanelMenu->setObjectName("PanelMenu");
    LabelPeltoName = new QLabel(Qs(Tr("No Pelto Connected")), PanelMenu);
    LabelPeltoName->setObjectName("LabelPeltoName");
    LabelPeltoName->setAlignment(Qt::AlignCenter);
    QFont nameFont = font();
    nameFont.setPixelSize(20);
    LabelPeltoName->setFont(nameFont);
    LabelPeltoName->setGeometry(0, 0, MenuWidth, RowTops[0] - 4);
    // SetNameText picks this label's font size and elides its text itself.
    ExcludeFromFit(LabelPeltoName);
    for (size_t i = 0; i < FRows.size(); ++i)
        FRows[i] = CreateRow(PanelMenu, RowKinds[i], RowTops[i]);
    connect(FRows[0].Button, &QPushButton::clicked, this, [this] { StartUpdate(utVersion); });
    // One click starts two updates, since utFlarm has no row of its own.
    connect(FRows[1].Button, &QPushButton::clicked, this, [this] {
        StartUpdate(utAirspace);
        StartUpdate(utFlarm);
    });
    connect(FRows[2].Button, &QPushButton::clicked, this, [this] { StartUpdate(utMaps); });
    for (size_t i = 0; i < FRows.size(); ++i)
        connect(FRows[i].Corner, &QPushButton::clicked, this,
                [this, i] { CancelRowUpdate(RowTypes[i]); });
    ButtonRepair = new QPushButton(PanelMenu);
    ButtonRepair->setObjectName("ButtonRepair");
    connect(ButtonRepair, &QPushButton::clicked, this, [this] { ButtonRepairClick(); });

    LabelWhatsNew = new QLabel(PanelMenu);
    LabelWhatsNew->setObjectName("LabelWhatsNew");
    // Covers x 127 to 224 and y 128 to 144, and so overlaps the airspace title, which starts at y
    // 136. FitAirspaceTitle keeps the two texts apart.
    LabelWhatsNew->setGeometry(MenuWidth - 97, 128, 97, 16);
    LabelWhatsNew->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont linkFont = font();
    linkFont.setWeight(QFont::Black);
    linkFont.setPointSize(9);
    LabelWhatsNew->setFont(linkFont);
    // The keyboard's focus shows as a light ground: the underline is the pointer's.
    LabelWhatsNew->setStyleSheet("#LabelWhatsNew { color: #E06767; } "
                                 "#LabelWhatsNew:focus { background-color: #FBE3E3; }");
    LabelWhatsNew->installEventFilter(this);

    // A child of the window itself rather than of a panel, so that once raised it can lie over
    // both panels.
    SidePanel = new TSideDrawer(this);
    QWidget* content = SidePanel->Content();
    auto* container = new QWidget(content);
    container->setObjectName("SideContainerPanel");
    container->setAttribute(Qt::WA_StyledBackground);
    // The selector names the container, so the buttons and labels inside it do not inherit the
    // ground.
    container->setStyleSheet("#SideContainerPanel { background-color: rgba(228, 228, 228, 228); }");
    container->setGeometry(0, 0, content->width() - 10, content->height());
    auto* bar = new QWidget(content);
    bar->setObjectName("SideBarPanel");
    bar->setGeometry(content->width() - 10, 0, 10, content->height());
    auto drawerButton = [container](const char* Name, int Top) {
        auto* button = new QPushButton(container);
        button->setObjectName(Name);
        button->setGeometry(15, Top, 100, 22);
        return button;
    };
    SideButtonSettings = drawerButton("SideButtonSettings", 96);
    SidePanelIconImage = new QLabel(container);
    SidePanelIconImage->setObjectName("SidePanelIconImage");
    SidePanelIconImage->setGeometry(0, 16, container->width(), 64);
    SidePanelIconImage->setAlignment(Qt::AlignCenter);
    SideButtonTroubleshooting = drawerButton("SideButtonTroubleshooting", 128);
    SideButtonAbout = drawerButton("SideButtonAbout", 160);
    SideButtonExit = drawerButton("SideButtonExit", 192);
    ButtonAppUpdate = drawerButton("ButtonAppUpdate", 446);
    ButtonAppUpdate->setFont(Weighted(font(), QFont::Bold));
    // Shown only with a new version at hand: hidden before its text is fitted, which then
    // waits for its showing (its bold face is seen nowhere else at the start).
    ButtonAppUpdate->hide();
    SidePanelButtonImage = new QLabel(content);
    SidePanelButtonImage->setObjectName("SidePanelButtonImage");
    SidePanelButtonImage->setGeometry(131, 224, 8, 41);
    SidePanelButtonImage->setStyleSheet("background-color: #8A8A8A; border-radius: 3px;");
    connect(SideButtonSettings, &QPushButton::clicked, this, [this] { SideButtonSettingsClick(); });
    connect(SideButtonTroubleshooting, &QPushButton::clicked, this,
            [this] { SideButtonTroubleshootingClick(); });
    connect(SideButtonAbout, &QPushButton::clicked, this, [this] { SideButtonAboutClick(); });
    connect(SideButtonExit, &QPushButton::clicked, this, [this] { TrayExitClick(); });
    connect(ButtonAppUpdate, &QPushButton::clicked, this, [this] { ButtonAppUpdateClick(); });
    SidePanel->raise();
    // The chooser hidden, as with no device: the places are final before the texts are
    // fitted to them, and a control shown without a place would be sized to its contents.
    HideDeviceCombo();
    // Texts of one kind share one size, however long one of them is in a language.
    const auto& [version, airspace, maps] = FRows;
    FitAsGroup("RowTitles", {version.Name, airspace.Name, maps.Name});
    FitAsGroup("RowStatuses", {version.Status, airspace.Status, maps.Status});
    FitAsGroup("RowProgress", {version.ProgressText, airspace.ProgressText, maps.ProgressText});
    FitAsGroup("RowButtons", {version.Button, airspace.Button, maps.Button, ButtonRepair});
    FitAsGroup("RowCancels", {version.Corner, airspace.Corner, maps.Corner});
    // "Update ready", bold and apart at the bottom, is not one of the drawer's menu items.
    FitAsGroup("Drawer",
               {SideButtonSettings, SideButtonTroubleshooting, SideButtonAbout, SideButtonExit});
    ChainTabOrder();
    // Children made on a window already shown appear only when shown themselves, as Qt
    // would have shown them with the window: all but those hidden on purpose.
    if (isVisible())
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide))
                child->show();
}

// The progress bar, its text, the button and the cancel button share one line; ShowRowState
// decides which of them show. For the airspace row, Top 136, the status starts at 152 and that
// line at 168. The cancel button starts at x 224 - 45 = 179, just past the 178 pixel wide bar.
TPuMainForm::TRowControls TPuMainForm::CreateRow(QWidget* Parent, const char* Kind, int Top) {
    TRowControls row;
    row.Name = new QLabel(Parent);
    row.Name->setObjectName(QString("Label") + Kind + "Name");
    row.Name->setFont(Weighted(font(), QFont::DemiBold));
    row.Name->setGeometry(0, Top, 217, 15);
    row.Status = new QLabel(Parent);
    row.Status->setObjectName(QString("Label") + Kind + "Status");
    row.Status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // 41 pixels reach from Top + 16 to Top + 57, over the line of the button at Top + 32.
    // ShowRowState therefore holds the status to one line whenever something stands there.
    row.Status->setGeometry(0, Top + StatusLineHeight, MenuWidth, 41);
    row.Progress = new QProgressBar(Parent);
    row.Progress->setObjectName(QString("Progress") + Kind);
    row.Progress->setGeometry(0, Top + 32, 178, 22);
    row.Progress->setTextVisible(false);
    row.Progress->setRange(0, 100);
    // Made after the bar and with the same place, so it is stacked above it and its text reads
    // over the bar, whose own text is off.
    row.ProgressText = new QLabel(Parent);
    row.ProgressText->setObjectName(QString("LabelProgress") + Kind);
    row.ProgressText->setGeometry(0, Top + 32, 178, 22);
    row.ProgressText->setAlignment(Qt::AlignCenter);
    row.Button = new QPushButton(Parent);
    row.Button->setObjectName(QString("Button") + Kind);
    row.Button->setGeometry(0, Top + 32, MenuWidth, 22);
    row.Corner = new QPushButton(Parent);
    row.Corner->setObjectName(QString("CornerButton") + Kind);
    row.Corner->setGeometry(MenuWidth - CancelWidth, Top + 33, CancelWidth, 20);
    row.Corner->setStyleSheet("QPushButton { border: 1px solid #A0A0A0; border-radius: 3px; "
                              "background: #F4F4F4; } QPushButton:disabled { color: #A0A0A0; }");
    return row;
}

// The "What's new?" link stands at the end of the airspace row's title.
void TPuMainForm::FitAirspaceTitle() {
    QLabel* title = Row(utAirspace).Name;
    int room = 0;
    if (FWhatsNewShown) {
        // The link's text is aligned to the right, so the title may run up to where that text
        // begins, not just to the label's left edge.
        const int link =
            QFontMetrics(LabelWhatsNew->font()).horizontalAdvance(LabelWhatsNew->text());
        // QRect's right() is the last pixel inside, hence the + 1. With a link text 70 pixels
        // wide: 224 - 70 - 6 - 0 = 148 pixels for the title.
        room = LabelWhatsNew->geometry().right() + 1 - link - LinkGap - title->x();
    }
    SetTextRoom(title, room, 0);
    FitText(title);
}

// None while the link is hidden, as it always is in the window's first paint: its face and
// the text layout of a label that takes the focus are made only for a link that shows.
void TPuMainForm::SetWhatsNewText() {
    LabelWhatsNew->setText(FWhatsNewShown ? Qs(Tr("What's new?")) : QString());
}

// A longer word for "Cancel" takes its room from the progress bar beside it.
void TPuMainForm::FitCancelButtons() {
    for (TRowControls& row : FRows) {
        QPushButton* cancel = row.Corner;
        // What the button needs around its text; added to the text's width below, it gives the
        // whole button.
        const int frame = cancel->width() - TextPlace(cancel).width();
        const int needed = QFontMetrics(DesignedFont(cancel)).horizontalAdvance(WholeText(cancel));
        // With a frame of 8, a text of 50 gives a button of 58 at x 166, a text of 20 stays at the
        // least width of 45, and a text of 90 stops at 80.
        const int width = std::clamp(needed + frame, CancelWidth, CancelMaxWidth);
        const int left = MenuWidth - width;
        cancel->setGeometry(left, cancel->y(), width, cancel->height());
        for (QWidget* bar : std::initializer_list<QWidget*>{row.Progress, row.ProgressText})
            bar->setGeometry(0, bar->y(), left - 1, bar->height());
    }
}

// Finds the entry anew at each call, and may move the chooser's index on the way. The pointer
// leads into the session's list, so don't keep it across a device being added or removed.
TSessionDevice* TPuMainForm::SelectedEntry() {
    const std::span<TSessionDevice> devices = FSession.Devices();
    // The combo's index is -1 after RebuildDeviceList; ShownIndex settles which device that means,
    // if there is one.
    const std::optional<size_t> shown =
        presenter::ShownIndex(devices.size(), ComboPelto->currentIndex());
    if (!shown)
        return nullptr;
    const int index = static_cast<int>(*shown);
    if (presenter::ChooserShown(devices.size()) && ComboPelto->currentIndex() != index) {
        // Without the blocker the new index would call RefreshView, which asks for the selected
        // device and so comes back here.
        const QSignalBlocker blocker(ComboPelto);
        ComboPelto->setCurrentIndex(index);
    }
    return &devices[*shown];
}

// Brings the whole device area in line with the session. It runs for each device's Changed, for a
// new choice in the combo and for devices coming and going, so its helpers skip what already shows
// the right thing.
void TPuMainForm::RefreshView() {
    TPeltoInfo* dev = SelectedDevice();
    SetShown(ButtonRepair, presenter::RepairShown(dev));
    // Before the rows are filled: when the rows come back it shows every control in them, and
    // ShowRowState then hides those not wanted.
    ShowRows(dev != nullptr);
    if (dev && presenter::ChooserShown(FSession.Devices().size()))
        ShowDeviceCombo();
    else
        HideDeviceCombo();
    // Also without a device, so that the label never keeps the name of one that has gone.
    SetNameText(LabelPeltoName, presenter::DeviceNameText(dev));
    if (!dev)
        return;
    for (TUpdateType type : RowTypes)
        ShowRowState(type);
}

void TPuMainForm::ShowRows(bool Visible) {
    if (FRowsVisible == Visible)
        return;
    FRowsVisible = Visible;
    for (TRowControls& row : FRows) {
        for (QWidget* widget : std::initializer_list<QWidget*>{
                 row.Name, row.Status, row.ProgressText, row.Progress, row.Button, row.Corner})
            widget->setVisible(Visible);
        // Forgetting the last view makes the next ShowRowState fill the row in full. Otherwise an
        // unchanged view would be skipped, leaving the button, the bar and the cancel button all
        // visible at once.
        row.Shown.reset();
    }
    // Set to the opposite so that ShowWhatsNew sees a change and does its work. When the rows come
    // back, the link shows until the version row's ShowRowState decides about it.
    FWhatsNewShown = !Visible;
    ShowWhatsNew(Visible);
}

// Redraws one row from a freshly made view, and only if that differs from the view last shown. The
// title is compared on its own, as it is not part of the view.
void TPuMainForm::ShowRowState(TUpdateType UpdateType) {
    TPeltoInfo* dev = SelectedDevice();
    if (!dev)
        return;
    TRowControls& row = Row(UpdateType);
    std::string title = RowTitle(*dev, UpdateType);
    if (title != row.Title) {
        row.Name->setText(Qs(title));
        FitText(row.Name);
        row.Title = std::move(title);
        // This title shares its line with the link, so its room is worked out again after the
        // plain fit.
        if (UpdateType == utAirspace)
            FitAirspaceTitle();
    }
    std::optional<TRowView> view = RowViewFor(*dev, UpdateType, FSession.Devices());
    // Without a view the row stays as it is, and Shown with it.
    if (view) {
        if (view != row.Shown) {
            // Before any control is hidden or disabled, or Qt would already have moved the focus
            // on. PlaceRowFocus below comes after the changes, as it looks for controls that can
            // take the focus now.
            HoldRowFocus(row, view->ButtonShown && view->ButtonEnabled,
                         view->CancelShown && view->CancelEnabled);
            SetText(row.Status, view->Status);
            SetShown(row.Progress, view->ProgressShown);
            SetShown(row.ProgressText, view->ProgressShown);
            if (row.Progress->value() != view->Percent)
                row.Progress->setValue(view->Percent);
            SetText(row.ProgressText, view->ProgressText);
            SetShown(row.Button, view->ButtonShown);
            SetEnabled(row.Button, view->ButtonEnabled);
            SetShown(row.Corner, view->CancelShown);
            SetEnabled(row.Corner, view->CancelEnabled);
            // A button or progress bar below the status leaves it one line.
            const bool below = view->ButtonShown || view->ProgressShown;
            SetTextRoom(row.Status, 0, below ? StatusLineHeight : 0);
            FitText(row.Status);
            FitText(row.ProgressText);
            // Settled means that no progress shows and the update has some state other than
            // usNone. In the usNone state the focus goes on waiting on the window rather than
            // moving to another row.
            PlaceRowFocus(row,
                          !view->ProgressShown && dev->UpdProgress[UpdateType].State != usNone);
            // Last, because the lines above still read the view that is moved away here.
            row.Shown = std::move(view);
        }
    }
    // The version row alone decides about the link, although the link stands beside the airspace
    // title; it does so even when there was no view to show.
    if (UpdateType == utVersion)
        ShowWhatsNew(presenter::WhatsNewShown(*dev));
}

void TPuMainForm::ShowWhatsNew(bool Shown) {
    if (FWhatsNewShown == Shown)
        return;
    // Set first, because SetWhatsNewText and FitAirspaceTitle both read it. The text in turn has
    // to be in place before FitAirspaceTitle measures it.
    FWhatsNewShown = Shown;
    SetWhatsNewText();
    FitText(LabelWhatsNew);
    LabelWhatsNew->setVisible(Shown);
    LabelWhatsNew->setCursor(Shown ? Qt::PointingHandCursor : Qt::ArrowCursor);
    FitAirspaceTitle();
}

void TPuMainForm::ShowDeviceCombo() {
    // Once the combo is shown at its full height the places are right, and the repeated calls from
    // RefreshView change nothing.
    if (ComboPelto->isHidden() || ComboPelto->height() != ComboHeight) {
        ComboPelto->setGeometry(Padding, Padding, MenuWidth, ComboHeight);
        ComboPelto->show();
        // 15 + 22 + 15 = 52, so the menu panel and its rows stand 37 pixels lower than without the
        // chooser.
        const int top = Padding + ComboHeight + Padding;
        PanelMenu->setGeometry(Padding, top, MenuWidth, ClientHeight - top - Padding);
        // Keeps the button at the same height in the window: the panel is 485 - 52 - 15 = 418
        // high, the button's top in it is 418 - (485 - 30 - 377) = 340, and 52 + 340 = 392 equals
        // the 15 + 377 of HideDeviceCombo.
        ButtonRepair->setGeometry(0, PanelMenu->height() - (ClientHeight - 2 * Padding - RepairTop),
                                  MenuWidth, 22);
    }
}

void TPuMainForm::HideDeviceCombo() {
    // The second test is for the call in CreateControls: the panel has not been placed yet and
    // gets its place even if the combo already counts as hidden.
    if (!ComboPelto->isHidden() || PanelMenu->y() != Padding) {
        ComboPelto->setGeometry(Padding, Padding, MenuWidth, 0);
        ComboPelto->hide();
        PanelMenu->setGeometry(Padding, Padding, MenuWidth, ClientHeight - 2 * Padding);
        ButtonRepair->setGeometry(0, RepairTop, MenuWidth, 22);
    }
}

// Drops the earlier choice and leaves the new one to SelectedEntry. With the signals blocked
// nothing is redrawn here, so the callers follow with RefreshView and UpdateDeviceImage.
void TPuMainForm::RebuildDeviceList() {
    {
        const QSignalBlocker blocker(ComboPelto);
        ComboPelto->clear();
        for (const std::string& item : presenter::ChooserItems(FSession.Devices()))
            ComboPelto->addItem(Qs(item));
        // Adding the first item to an empty combo makes it the current one; -1 takes that back, so
        // that it does not pass for the user's choice.
        ComboPelto->setCurrentIndex(-1);
    }
    for (const TSessionDevice& device : FSession.Devices())
        device.Dev->Changed = [this](TObject*) { RefreshView(); };
}

void TPuMainForm::UpdateDeviceImage() {
    const TPeltoInfo* dev = SelectedDevice();
    // Without a device the picture is that of otUnknown.
    ShowPicture(DevicePictureName(dev ? dev->SoftwareType : otUnknown));
    NameControls();
}

void TPuMainForm::ShowPicture(const QString& Name) {
    if (Name == FPictureName)
        return;
    // The prepared picture fits one name only and can be taken once: get() waits until it is ready
    // and leaves the future invalid, so later requests for that name go to FittedDevicePicture.
    const QImage image = FFirstPicture.valid() && Name == DevicePictureName(otUnknown)
                             ? FFirstPicture.get()
                             : FittedDevicePicture(Name, ImagePelto->size());
    if (image.isNull())
        return;
    // Noted only after a picture was found, so a name whose picture was missing is tried again at
    // the next request.
    FPictureName = Name;
    ImagePelto->setPixmap(QPixmap::fromImage(image));
}

} // namespace pelto::gui

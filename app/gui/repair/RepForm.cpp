/*
 * Leads the user through four stacked pages, from choosing a device to reading the outcome of its
 * repair. Next and Back move between the pages through ShowPage, and leaving the second page
 * forward calls StartRepair, which hands two shared records to the connection thread. Its callback
 * enters FinishRepair, which words the result and shows the last page. FRunning blocks closing in
 * the meantime, and FCancelling silences the callback while CancelRepair waits, so the records
 * must be released only after that wait.
 */
#include "app/gui/repair/RepForm.h"

#include "app/gui/widgets/QtText.h"
#include "device/DeviceReady.h"
#include "device/activesync/ActiveSyncIdentification.h"
#include "device/drive/DriveIdentification.h"
#include "foundation/FileUtils.h"
#include "foundation/PeltoInfo.h"
#include "foundation/PeltoUpdateInfo.h"
#include "foundation/Translate.h"
#include "update/engine/ConnectThread.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pelto::gui {
namespace {

constexpr int ActiveSyncWaitMs = 50;
constexpr int HeadingPointSize = 20;
constexpr int HeadingMargin = 15;

// The pseudo-root of the device on ActiveSync.
std::string ActiveSyncRoot() {
    return DrivePath("", "0");
}

QLabel* Heading(const QString& Text, QWidget* Parent) {
    auto* label = new QLabel(Text, Parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    label->setWordWrap(true);
    label->setContentsMargins(HeadingMargin, 0, HeadingMargin, 0);
    QFont font = label->font();
    font.setPointSize(HeadingPointSize);
    label->setFont(font);
    return label;
}

// A page of the wizard: its heading and, below it, the list box when there is one.
QWidget* MakePage(QLabel* Heading, QComboBox* Combo) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    layout->addWidget(Heading);
    if (Combo) {
        layout->addSpacing(12);
        layout->addWidget(Combo, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
    return page;
}

} // namespace

TRepForm::TRepForm(QWidget* Parent)
    : QDialog(Parent), FRepTabControl(new QStackedWidget(this)), FLabelChooseHeading(nullptr),
      FLabelIdentifyHeading(nullptr), FLabelProgressHeading(nullptr), FLabelResultHeading(nullptr),
      FComboDrives(new QComboBox(this)), FComboTypes(new QComboBox(this)),
      FButtonNext(new QPushButton(this)), FButtonBack(new QPushButton(this)) {
    FormCreate();
}

// The callback given to UpdatePelto captures this, so a running repair has to end before the
// members it uses are destroyed.
TRepForm::~TRepForm() {
    if (FRunning)
        CancelRepair();
    FreeRecords();
}

void TRepForm::FormCreate() {
    setWindowTitle(Qs(Tr("Repair my Pelto")));
    setModal(true);
    setObjectName("RepForm");
    FLabelChooseHeading = Heading(Qs(Tr("Is this your Pelto?")), this);
    FLabelIdentifyHeading = Heading(Qs(Tr("What kind is your Pelto?")), this);
    FLabelProgressHeading = Heading(Qs(Tr("Please wait. Your Pelto is in good hands.")), this);
    FLabelResultHeading = Heading("Result text", this);
    FComboDrives->setMinimumWidth(260);
    FComboTypes->setMinimumWidth(260);
    // Pages go in the order of TPage, since Page() and ShowPage convert directly between the enum
    // and the stack index: pgProgress is 2, the third page added.
    FRepTabControl->addWidget(MakePage(FLabelChooseHeading, FComboDrives));
    FRepTabControl->addWidget(MakePage(FLabelIdentifyHeading, FComboTypes));
    FRepTabControl->addWidget(MakePage(FLabelProgressHeading, nullptr));
    FRepTabControl->addWidget(MakePage(FLabelResultHeading, nullptr));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FButtonBack);
    buttons->addWidget(FButtonNext);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FRepTabControl, 1);
    layout->addLayout(buttons);
    resize(480, 280);

    FButtonNext->setDefault(true);
    connect(FButtonNext, &QPushButton::clicked, this, &TRepForm::ButtonNextClick);
    connect(FButtonBack, &QPushButton::clicked, this, &TRepForm::ButtonBackClick);
    ShowPage(pgChoose, Tr("Yes"), false, true);

    FillDrives();
    // With no drive the wizard ends here: ShowPage changes Next's text and enabled state but never
    // its visibility, so Next stays hidden.
    if (FDrives.empty()) {
        FLabelChooseHeading->setText(Qs(Tr("No removable devices detected.")));
        FComboDrives->hide();
        FButtonNext->hide();
    }
    // Preselects the last entry, which is ActiveSync when it is connected: two drives plus
    // ActiveSync give a count of 3 and index 2. An empty list gives -1, no selection.
    FComboDrives->setCurrentIndex(FComboDrives->count() - 1);
    // Repeated after ShowPage because the list box and Next may have been hidden since.
    FocusFirstField();

    // StartRepair uses the list index to look up the kind here, so both must be filled in the same
    // order.
    FTypes = {otRegular, otPara3, otIGC};
    for (TPeltoType kind : FTypes)
        FComboTypes->addItem(QString::fromStdString(GetPeltoTypeCaption(kind)));
    FComboTypes->setCurrentIndex(0);
}

void TRepForm::FillDrives() {
    // Only the drives still mounted now; a card reader without a card has no root.
    for (const std::string& root : GetRemovableDrives())
        if (IsDriveMounted(root)) {
            // FDrives and the list box grow together, one entry each, because the selected index
            // is later used on FDrives.
            FDrives.push_back(root);
            FComboDrives->addItem(QString::fromStdString(DriveLetterOfRoot(root)));
        }
    if (IsActiveSyncConnected(ActiveSyncWaitMs)) {
        FDrives.push_back(ActiveSyncRoot());
        FComboDrives->addItem("ActiveSync");
    }
}

TRepForm::TPage TRepForm::Page() const {
    return static_cast<TPage>(FRepTabControl->currentIndex());
}

void TRepForm::ShowPage(TPage Page, const std::string& NextText, bool BackVisible,
                        bool NextEnabled) {
    FRepTabControl->setCurrentIndex(Page);
    FButtonNext->setText(Qs(NextText));
    FButtonBack->setText(Qs(Tr("Go back")));
    FButtonBack->setVisible(BackVisible);
    FButtonNext->setEnabled(NextEnabled);
    FocusFirstField();
}

void TRepForm::FocusFirstField() {
    QWidget* field = Page() == pgChoose     ? FComboDrives
                     : Page() == pgIdentify ? FComboTypes
                                            : nullptr;
    // isHidden() asks about the widget's own state. isVisible() would be false for all of them
    // while the form is being built and not yet shown.
    if (field && !field->isHidden())
        field->setFocus(Qt::OtherFocusReason);
    else if (!FButtonNext->isHidden() && FButtonNext->isEnabled())
        FButtonNext->setFocus(Qt::OtherFocusReason);
}

void TRepForm::ButtonNextClick() {
    switch (Page()) {
    case pgChoose:
        ShowPage(pgIdentify, Tr("Repair"), true, true);
        break;
    case pgIdentify:
        // The waiting page comes first because StartRepair can call FinishRepair before it
        // returns; in the other order the waiting page would cover the result.
        ShowPage(pgProgress, Tr("Repair"), true, false);
        StartRepair();
        break;
    case pgProgress:
        break;
    case pgResult:
        accept();
        break;
    }
}

void TRepForm::ButtonBackClick() {
    switch (Page()) {
    case pgChoose:
        break;
    case pgIdentify:
        ShowPage(pgChoose, Tr("Yes"), false, true);
        break;
    case pgProgress:
        // Cancelling comes before freeing: the records stay in place until CancelUpdate has
        // returned. The user then lands on the kind page with the earlier choices still selected.
        if (FConThrd && FDev && FUpt) {
            CancelRepair();
            FreeRecords();
        }
        ShowPage(pgIdentify, Tr("Repair"), true, true);
        break;
    case pgResult:
        ShowPage(pgIdentify, Tr("Repair"), true, true);
        break;
    }
}

void TRepForm::StartRepair() {
    const int drive = FComboDrives->currentIndex();
    const int kind = FComboTypes->currentIndex();
    if (drive < 0 || drive >= static_cast<int>(FDrives.size()) || kind < 0 ||
        kind >= static_cast<int>(FTypes.size()))
        return;
    // Without a connection thread the failure is reported directly, and the wizard still reaches
    // its result page.
    if (!FConThrd) {
        FinishRepair(nullptr, false);
        return;
    }
    FreeRecords();
    const std::string& root = FDrives[static_cast<size_t>(drive)];
    FDev = std::make_shared<TPeltoInfo>();
    FDev->SoftwareType = FTypes[static_cast<size_t>(kind)];
    // The ActiveSync pseudo-root is recognised by comparing strings and is passed on as "0"
    // instead of a drive letter.
    FDev->DriveLetter = root == ActiveSyncRoot() ? "0" : DriveLetterOfRoot(root);
    FUpt = std::make_shared<TPeltoUpdateInfo>();
    FUpt->SoftwareType = FDev->SoftwareType;
    FUpt->UpdateType = utRepair;
    // Set before the call, so that a report arriving while UpdatePelto is still running is not
    // overwritten by a late true.
    FRunning = true;
    FConThrd->UpdatePelto(FDev, FUpt,
                          [this](TObject* Sender, bool Success) { FinishRepair(Sender, Success); });
}

// Clears FRunning even for a cancelled repair, but then leaves the page and the text to the
// canceller.
void TRepForm::FinishRepair(TObject*, bool Success) {
    FRunning = false;
    if (FCancelling)
        return;
    std::string outcome;
    if (Success)
        outcome = Tr("Repair finished. Please update your Pelto.");
    else if (FDev && IsReady(*FDev, true))
        outcome = Tr("Nothing to repair. Your Pelto is OK.");
    else
        outcome = Tr("Pelto could not be repaired. Please contact Halvane for further support.");
    FLabelResultHeading->setText(Qs(outcome));
    ShowPage(pgResult, Tr("Close"), false, true);
}

void TRepForm::CancelRepair() {
    // Waits for the repair to end (it cannot stop half-way); its report is not shown.
    FCancelling = true;
    // FCancelling stays set for the whole call, so a report delivered while it waits is dropped in
    // FinishRepair.
    if (FConThrd)
        FConThrd->CancelUpdate(FDev.get(), FUpt);
    FCancelling = false;
    FRunning = false;
}

void TRepForm::FreeRecords() {
    FDev.reset();
    FUpt.reset();
}

void TRepForm::reject() {
    if (FRunning)
        return; // Escape while the repair runs: the result comes first
    QDialog::reject();
}

// A close event starts out accepted, so returning without ignore() would let the window go during
// a repair.
void TRepForm::closeEvent(QCloseEvent* Event) {
    if (FRunning) {
        Event->ignore();
        return;
    }
    QDialog::closeEvent(Event);
}

} // namespace pelto::gui

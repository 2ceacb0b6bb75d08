#pragma once

#include "foundation/Object.h"
#include "foundation/PeltoTypes.h"

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace pelto {
class TConnectThread;
class TPeltoInfo;
class TPeltoUpdateInfo;
} // namespace pelto

namespace pelto::gui {

// The repair wizard: pick the drive that is the device, pick its kind, wait while the
// connection thread repairs it, read the result. Modal, on the user-interface thread.
//
// The device and update records of a repair belong to the wizard and are in use by an
// update thread until it reports; so while a repair runs the wizard cannot be closed: it
// stays on its "please wait" page until the result is shown (Back still cancels).
class TRepForm : public QDialog {
    Q_OBJECT

  public:
    enum TPage { pgChoose, pgIdentify, pgProgress, pgResult };

    explicit TRepForm(QWidget* Parent = nullptr);
    // Cancels a repair that still runs before its records go.
    ~TRepForm() override;
    TRepForm(const TRepForm&) = delete;
    TRepForm& operator=(const TRepForm&) = delete;

    // Set before showing; not owned. Without it a repair fails at once.
    void SetConThrd(TConnectThread* ConThrd) { FConThrd = ConThrd; }

    void StartRepair();
    void FinishRepair(TObject* Sender, bool Success);

    // What is on show, for the tests.
    TPage Page() const;
    bool RepairRunning() const { return FRunning; }
    const TPeltoInfo* Dev() const { return FDev.get(); }
    const TPeltoUpdateInfo* Upt() const { return FUpt.get(); }
    QComboBox* ComboDrives() const { return FComboDrives; }
    QComboBox* ComboTypes() const { return FComboTypes; }
    QPushButton* ButtonNext() const { return FButtonNext; }
    QPushButton* ButtonBack() const { return FButtonBack; }
    QLabel* LabelChooseHeading() const { return FLabelChooseHeading; }
    QLabel* LabelResultHeading() const { return FLabelResultHeading; }

  public slots:
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* Event) override;

  private:
    void FormCreate();
    void FillDrives();
    void ButtonNextClick();
    void ButtonBackClick();
    // Shows Page with Next's text (translated by the caller), Back shown or hidden and Next enabled
    // or not.
    void ShowPage(TPage Page, const std::string& NextText, bool BackVisible, bool NextEnabled);
    // The keyboard starts on the page's list box, or on Next where the page has none.
    void FocusFirstField();
    void CancelRepair();
    void FreeRecords();

    // Roots parallel to ComboDrives: mount points with a trailing '/', or the ActiveSync
    // pseudo-root.
    std::vector<std::string> FDrives;
    std::vector<TPeltoType> FTypes;
    TConnectThread* FConThrd = nullptr;
    std::shared_ptr<TPeltoInfo> FDev;
    std::shared_ptr<TPeltoUpdateInfo> FUpt;
    bool FRunning = false;
    // Set while a repair is being cancelled or the window goes: its end is not shown.
    bool FCancelling = false;

    QStackedWidget* FRepTabControl;
    QLabel* FLabelChooseHeading;
    QLabel* FLabelIdentifyHeading;
    QLabel* FLabelProgressHeading;
    QLabel* FLabelResultHeading;
    QComboBox* FComboDrives;
    QComboBox* FComboTypes;
    QPushButton* FButtonNext;
    QPushButton* FButtonBack;
};

} // namespace pelto::gui

#pragma once

#include "report/ProblemReport.h"

#include <QDialog>

#include <memory>
#include <thread>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace pelto {
class TSmtpSender;
}

namespace pelto::gui {

// The problem report window: the user describes a problem, gives a name and an e-mail
// address, and sends it to the vendor's support through the configured relay. Shown
// modally by its opener, which frees it.
//
// The mail goes out on a worker thread of this window; its progress and its end reach the
// window as queued calls, so the window stays responsive. The window cancels and waits for
// the worker before it goes, so no call ever reaches a window that has gone.
class TCrashSubmitForm : public QDialog {
    Q_OBJECT

  public:
    explicit TCrashSubmitForm(QWidget* Parent = nullptr);
    ~TCrashSubmitForm() override;
    TCrashSubmitForm(const TCrashSubmitForm&) = delete;
    TCrashSubmitForm& operator=(const TCrashSubmitForm&) = delete;

    // Cancel's meaning: closes when idle, drops the send in progress otherwise.
    void reject() override;

  protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

  private:
    void Translate();
    // The text box holds at most MaxDescriptionSize bytes.
    void KeepMessageWithinLimit();
    void ButtonSendClick();
    void ButtonCancelClick();
    void ButtonLogsClick();
    void StatusMouseUp();
    void SendProgress(unsigned Send, int Step);
    void SendDone(unsigned Send, TReportResult Result);
    void CancelSending();
    void FinishSending();
    void JoinWorker();

    QGroupBox* GroupBox1;
    QPlainTextEdit* Memo1;
    QLabel* Label1;
    QLineEdit* EditName;
    QLabel* Label2;
    QLineEdit* EditEmail;
    QProgressBar* Status;
    QPushButton* ButtonLogs;
    QPushButton* ButtonSend;
    QPushButton* ButtonCancel;

    std::shared_ptr<TSmtpSender> FSmtpCli; // the send in progress, shared with its worker
    std::thread FWorker;
    unsigned FSendNumber = 0; // tells the calls of an earlier, cancelled send apart
    int FClickCount = 0;
    bool FLoopFinished = true; // true while no send is in progress
};

} // namespace pelto::gui

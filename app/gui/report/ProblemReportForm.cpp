/*
 * Collects a problem report with a name and e-mail, and mails it from a worker thread while the
 * window stays responsive. ButtonSendClick copies the fields and starts the worker, which never
 * touches a widget: progress and result come back as queued calls to SendProgress and SendDone.
 * FLoopFinished tells whether the form is idle, and FSendNumber tells the current send from a
 * cancelled one whose messages are still queued. Cancelling frees the form at once but leaves the
 * thread to be joined later, by the next send or the destructor.
 */
#include "app/gui/report/ProblemReportForm.h"

#include "app/gui/widgets/QtText.h"
#include "foundation/AppFolder.h"
#include "foundation/TrFormat.h"
#include "foundation/Translate.h"
#include "net/smtp/SmtpSender.h"
#include "report/MailText.h"
#include "report/ProblemReport.h"
#include "report/ReportChannel.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextCursor>
#include <QUrl>
#include <QVBoxLayout>

#include <stdexcept>

namespace pelto::gui {
namespace {

// Why a report failed, in a line: never the relay's address, never its answer.
std::string FailureText(TReportFailure Failure) {
    switch (Failure) {
    case rfUnreachable:
        return Tr("Not sent: the mail relay could not be reached.");
    case rfSecureConnection:
        return Tr("Not sent: the secure connection to the mail relay failed.");
    case rfLoginRefused:
        return Tr("Not sent: the mail relay refused the login.");
    case rfMailRefused:
        return Tr("Not sent: the mail relay refused the mail.");
    // Takes the remaining values too. A configuration file readable by others gets its own text in
    // SendDone.
    default:
        return Tr("Not sent: the log says why.");
    }
}

} // namespace

TCrashSubmitForm::TCrashSubmitForm(QWidget* Parent) : QDialog(Parent) {
    setObjectName("CrashSubmitForm");
    GroupBox1 = new QGroupBox(this);
    Memo1 = new QPlainTextEdit(GroupBox1);
    Label1 = new QLabel(GroupBox1);
    EditName = new QLineEdit(GroupBox1);
    Label2 = new QLabel(GroupBox1);
    EditEmail = new QLineEdit(GroupBox1);
    Status = new QProgressBar(GroupBox1);
    LabelOutcome = new QLabel(GroupBox1);
    ButtonLogs = new QPushButton(this);
    ButtonSend = new QPushButton(this);
    ButtonCancel = new QPushButton(this);
    const std::pair<QObject*, const char*> names[] = {{GroupBox1, "GroupBox1"},
                                                      {Memo1, "Memo1"},
                                                      {Label1, "Label1"},
                                                      {EditName, "EditName"},
                                                      {Label2, "Label2"},
                                                      {EditEmail, "EditEmail"},
                                                      {Status, "Status"},
                                                      {LabelOutcome, "LabelOutcome"},
                                                      {ButtonLogs, "ButtonLogs"},
                                                      {ButtonSend, "ButtonSend"},
                                                      {ButtonCancel, "ButtonCancel"}};
    for (const auto& [control, name] : names)
        control->setObjectName(name);

    Status->setRange(0, 100);
    Status->setValue(0);
    Status->setTextVisible(false);
    // The bar comes with a send and goes with it; idle, it would pass for a third field.
    // Its place stays, so that nothing moves when it comes, and so does the test gesture.
    QSizePolicy keepPlace = Status->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    Status->setSizePolicy(keepPlace);
    Status->hide();
    // A hidden widget receives no mouse events, so the filter sits on the group box. The bar's
    // geometry is in the group's coordinates, so positions compare directly.
    GroupBox1->installEventFilter(this);
    LabelOutcome->setWordWrap(true);
    LabelOutcome->setTextFormat(Qt::PlainText);
    LabelOutcome->setTextInteractionFlags(Qt::TextSelectableByMouse);
    LabelOutcome->hide();
    Label1->setBuddy(EditName);
    Label2->setBuddy(EditEmail);
    EditName->setMaxLength(200);
    EditEmail->setMaxLength(254);

    auto* fields = new QVBoxLayout;
    fields->addWidget(Label1);
    fields->addWidget(EditName);
    fields->addWidget(Label2);
    fields->addWidget(EditEmail);
    fields->addSpacing(8);
    fields->addWidget(Status);
    fields->addWidget(LabelOutcome);
    fields->addStretch();
    auto* group = new QHBoxLayout(GroupBox1);
    group->addWidget(Memo1, 3);
    group->addLayout(fields, 2);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ButtonLogs);
    buttons->addStretch();
    buttons->addWidget(ButtonSend);
    buttons->addWidget(ButtonCancel);
    auto* form = new QVBoxLayout(this);
    form->addWidget(GroupBox1, 1);
    form->addLayout(buttons);

    // Enter in a text box must not send a half-written report.
    ButtonSend->setAutoDefault(false);
    ButtonCancel->setAutoDefault(false);
    ButtonLogs->setAutoDefault(false);
    connect(ButtonSend, &QPushButton::clicked, this, &TCrashSubmitForm::ButtonSendClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TCrashSubmitForm::ButtonCancelClick);
    connect(ButtonLogs, &QPushButton::clicked, this, &TCrashSubmitForm::ButtonLogsClick);
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TCrashSubmitForm::KeepMessageWithinLimit);

    Translate();
    resize(560, 300);
    // A report needs no tab characters: Tab goes on to the next field.
    Memo1->setTabChangesFocus(true);
    Memo1->setFocus(Qt::OtherFocusReason);
}

// Cancel comes first so the join need not wait for a full send. The join is required: destroying a
// joinable std::thread ends the program, and the worker's lambdas use this. Calls still queued for
// the form are discarded with it.
TCrashSubmitForm::~TCrashSubmitForm() {
    if (FSmtpCli)
        FSmtpCli->Cancel();
    JoinWorker();
}

void TCrashSubmitForm::KeepMessageWithinLimit() {
    // The limit counts UTF-8 bytes, not characters, so the text is measured after conversion.
    const QByteArray text = Memo1->toPlainText().toUtf8();
    if (static_cast<std::size_t>(text.size()) <= MaxDescriptionSize)
        return;
    // What goes beyond the limit (a paste, as a rule) is cut off at a character boundary.
    qsizetype end = static_cast<qsizetype>(MaxDescriptionSize);
    // Bytes of the form 10xxxxxx continue a character. If one occupies bytes 98 to 100 and the
    // limit is 99, text[99] is a continuation, end steps back to 98, and the character is dropped
    // whole. Reading text[end] is in range because the text is longer than the limit.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    // This emits textChanged and enters the method again, where the shortened text passes the size
    // check and the recursion stops. It also puts the cursor at the start, hence the move to the
    // end.
    Memo1->setPlainText(QString::fromUtf8(text.left(end)));
    Memo1->moveCursor(QTextCursor::End);
}

void TCrashSubmitForm::Translate() {
    setWindowTitle(Qs(Tr("Did you experience problems using Pelto Updater?")));
    GroupBox1->setTitle(Qs(Tr("Tell us about it")));
    Label1->setText(Qs(Tr("Name")));
    Label2->setText(Qs(Tr("E-mail")));
    ButtonLogs->setText(Qs(Tr("Logs")));
    ButtonSend->setText(Qs(Tr("Send")));
    ButtonCancel->setText(Qs(Tr("Cancel")));
    // Without these, the text box and the bar are both read out by the group's title.
    Memo1->setAccessibleName(Qs(Tr("Tell us about it")));
    EditName->setAccessibleName(Label1->text());
    EditEmail->setAccessibleName(Label2->text());
    Status->setAccessibleName(Qs(Tr("Sending progress")));
}

void TCrashSubmitForm::ButtonSendClick() {
    const std::string email = EditEmail->text().toStdString();
    // Checked before any state changes, so a refused address leaves the form idle and its text
    // intact.
    if (!IsSafeMailAddress(email)) {
        QMessageBox::critical(
            this, windowTitle(),
            Qs(Tr("Please enter a valid e-mail, otherwise we will not be able to respond.")),
            QMessageBox::Ok);
        return;
    }
    // A cancelled send may still be on its way out; it ends at once.
    JoinWorker();
    ButtonSend->setEnabled(false);
    ButtonCancel->setEnabled(true);
    Status->setValue(0);
    Status->show();
    ShowOutcome({});
    // From here until FinishSending, Cancel and closing the window act on the send.
    FLoopFinished = false;
    // Each send carries its number. If send 1 is cancelled and send 2 started, a late result of
    // send 1 finds FSendNumber at 2 and is dropped instead of ending send 2.
    const unsigned send = ++FSendNumber;
    FSmtpCli = std::make_shared<TSmtpSender>();
    // Queued to the form's thread, because widgets may be touched only there.
    FSmtpCli->OnProgress = [this, send](int Step) {
        QMetaObject::invokeMethod(
            this, [this, send, Step] { SendProgress(send, Step); }, Qt::QueuedConnection);
    };
    // The field texts are read here, on the interface thread, and captured as copies; later typing
    // does not alter the mail. The worker's own shared pointer keeps the sender alive
    // independently of FSmtpCli.
    FWorker = std::thread([this, send, sender = FSmtpCli, name = EditName->text().toStdString(),
                           email, text = Memo1->toPlainText().toStdString()] {
        TReportFailure failure = rfNone;
        const TReportResult result = SendProblemReport(*sender, name, email, text, &failure);
        QMetaObject::invokeMethod(
            this, [this, send, result, failure] { SendDone(send, result, failure); },
            Qt::QueuedConnection);
    });
}

void TCrashSubmitForm::SendProgress(unsigned Send, int Step) {
    if (Send == FSendNumber && !FLoopFinished)
        Status->setValue(Step);
}

void TCrashSubmitForm::SendDone(unsigned Send, TReportResult Result, TReportFailure Failure) {
    // Both tests are needed: the number catches a result overtaken by a newer send, the flag one
    // that was cancelled with no send after it.
    if (Send != FSendNumber || FLoopFinished)
        return; // cancelled: the window has moved on
    // Posting this call was the worker's last step, so the join hardly waits.
    JoinWorker();
    Status->setValue(0);
    // The form is idle again before the outcome is shown, so every result except rrSent leaves it
    // ready for another try with the text kept.
    FinishSending();
    switch (Result) {
    case rrSent:
        accept();
        break;
    case rrNotSetUp:
        if (Failure == rfConfigReadable) {
            const std::string path = GetAppDataFolder() + "/" + ReportConfigFileName;
            ShowOutcome(TrFormat("Not sent: other users can read %s, which holds a password. "
                                 "Make it readable by you alone (chmod 600 %s).",
                                 ReportConfigFileName, path));
            break;
        }
        QMessageBox::information(
            this, windowTitle(),
            Qs(Tr("Problem reports are not set up in this installation, so nothing was sent.")),
            QMessageBox::Ok);
        break;
    case rrFailed:
        ShowOutcome(FailureText(Failure));
        break;
    case rrInvalidInput:
    case rrCancelled:
        break; // the log says why; the report stays for another try
    }
}

void TCrashSubmitForm::ShowOutcome(const std::string& Text) {
    LabelOutcome->setText(Qs(Text));
    // An empty text hides the label, which is how a new send clears the previous outcome.
    LabelOutcome->setVisible(!Text.empty());
}

// Only asks the sender to stop and does not join, so the interface does not freeze. With
// FLoopFinished set, whatever the worker still posts is ignored.
void TCrashSubmitForm::CancelSending() {
    if (FSmtpCli)
        FSmtpCli->Cancel();
    Status->setValue(0);
    FinishSending();
}

void TCrashSubmitForm::FinishSending() {
    FLoopFinished = true;
    Status->hide();
    ButtonSend->setEnabled(true);
    ButtonCancel->setEnabled(true);
}

// Can be called at any time: a thread that was never started or is already joined is not joinable.
// Otherwise it blocks the caller until the worker ends.
void TCrashSubmitForm::JoinWorker() {
    if (FWorker.joinable())
        FWorker.join();
}

// One button with two roles: during a send it cancels and keeps the window, when idle it closes.
// It names QDialog::reject explicitly because this class's reject() calls back here and would
// recurse without end.
void TCrashSubmitForm::ButtonCancelClick() {
    if (FLoopFinished)
        QDialog::reject();
    else
        CancelSending();
}

// Escape thus behaves like the button: the first press during a send cancels it, the next closes
// the window.
void TCrashSubmitForm::reject() {
    ButtonCancelClick();
}

void TCrashSubmitForm::closeEvent(QCloseEvent* Event) {
    // Must precede the base call, which runs reject() on a visible dialog. With a send still
    // marked as running, that would only cancel it and the window would stay open.
    if (!FLoopFinished)
        CancelSending();
    QDialog::closeEvent(Event);
}

void TCrashSubmitForm::ButtonLogsClick() {
    // Opens what is there; a missing folder is neither created nor reported.
    QDesktopServices::openUrl(QUrl::fromLocalFile(Qs(GetLogFolder())));
}

bool TCrashSubmitForm::eventFilter(QObject* Watched, QEvent* Event) {
    // On the bar, or on its place while it is hidden.
    if (Watched == GroupBox1 && Event->type() == QEvent::MouseButtonRelease &&
        Status->geometry().contains(static_cast<QMouseEvent*>(Event)->position().toPoint()))
        StatusMouseUp();
    // The click is only observed, not consumed, so the group box handles it as usual.
    return QDialog::eventFilter(Watched, Event);
}

void TCrashSubmitForm::StatusMouseUp() {
    // A way to try the crash reporter: the tenth click raises, once per window.
    if (++FClickCount == 10)
        throw std::runtime_error("Test exception");
}

} // namespace pelto::gui

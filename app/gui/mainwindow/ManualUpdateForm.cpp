/*
 * Builds a dialog of fixed size that tells of a newer version, gives the reason if an install
 * failed, and offers the command to copy. The constructor does all the work: it takes its texts
 * from presenter::ManualUpdateTexts, stacks labels, command field and buttons in one layout, and
 * connects the buttons. The command is never run from here; Copy leaves the dialog open.
 */
#include "app/gui/mainwindow/ManualUpdateForm.h"

#include "app/gui/widgets/QtText.h"
#include "app/presenter/AppUpdateOffer.h"
#include "foundation/Translate.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelto::gui {
namespace {

constexpr int TextWidth = 380;
// The field's frame and inner margins around the command.
constexpr int CommandMargin = 16;

// Plain text, because Qt would otherwise guess the format and could render a message that looks
// like markup. The layout hands the label to the dialog, which then owns it.
QLabel* AddText(QVBoxLayout* Layout, const char* Name, const std::string& Text) {
    auto* label = new QLabel(Qs(Text));
    label->setObjectName(Name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    Layout->addWidget(label);
    return label;
}

} // namespace

TManualUpdateForm::TManualUpdateForm(const std::string& Version, const std::string& Problem,
                                     QWidget* Parent)
    : QDialog(Parent) {
    const presenter::TManualUpdateTexts texts = presenter::ManualUpdateTexts(Version, Problem);
    setObjectName("ManualUpdateForm");
    setWindowTitle(Qs(texts.Title));
    auto* layout = new QVBoxLayout(this);
    // The dialog takes its size from the contents and cannot be resized, so the widths set below
    // decide how wide it is.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    QLabel* available = AddText(layout, "LabelAvailable", texts.Available);
    available->setFixedWidth(TextWidth);
    QFont bold = available->font();
    bold.setBold(true);
    available->setFont(bold);
    // The package manager's reason, as it gave it.
    if (!texts.Problem.empty())
        AddText(layout, "LabelProblem", texts.Problem)
            ->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QLabel* how = AddText(layout, "LabelHow", texts.How);

    // A command, never translated: a field to select from and copy, read out with the
    // words above it.
    auto* command = new QLineEdit(Qs(texts.Command));
    command->setObjectName("EditCommand");
    command->setReadOnly(true);
    command->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Measured after the fixed-width font is set, since the default font would give another width.
    // A command 400 pixels wide gets a field of at least 416.
    command->setMinimumWidth(QFontMetrics(command->font()).horizontalAdvance(command->text()) +
                             CommandMargin);
    how->setBuddy(command);
    layout->addWidget(command);

    auto* buttons = new QDialogButtonBox;
    QPushButton* copy = buttons->addButton(Qs(Tr("Copy")), QDialogButtonBox::ActionRole);
    copy->setObjectName("ButtonCopy");
    // Push buttons in a dialog are auto-default unless told otherwise; without this, Enter on a
    // focused Copy would copy instead of closing.
    copy->setAutoDefault(false);
    QPushButton* close = buttons->addButton(Qs(Tr("Close")), QDialogButtonBox::RejectRole);
    close->setObjectName("ButtonClose");
    close->setDefault(true);
    layout->addWidget(buttons);
    // The command is captured by value, as texts is gone once the constructor returns.
    connect(copy, &QPushButton::clicked, this,
            [command = texts.Command] { QApplication::clipboard()->setText(Qs(command)); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The keyboard starts on the command, all of it selected: Ctrl+C copies it.
    command->selectAll();
    command->setFocus(Qt::OtherFocusReason);
}

} // namespace pelto::gui

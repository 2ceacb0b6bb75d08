/*
 * Builds a modal dialog with the error's message, some advice and three buttons, and keeps the
 * button pressed as the choice. The constructor does all the layout; AddChoice ties each button to
 * its value. The caller runs the dialog and then reads Choice().
 */
#include "app/gui/crash/CrashDialog.h"

#include "app/gui/widgets/QtText.h"
#include "foundation/Translate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace pelto::gui {
TCrashDialog::TCrashDialog(const QString& Message, bool Recorded, QWidget* Parent)
    : QDialog(Parent) {
    setObjectName("CrashDialog");
    setWindowTitle(Qs(Tr("Pelto Updater")));
    // The flags replace the default set, so the title bar and its close button are asked for by
    // name.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);
    setModal(true);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);

    auto* heading = new QLabel(Qs(Tr("An unexpected error occurred in Pelto Updater.")), this);
    heading->setObjectName("LabelHeading");
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setWordWrap(true);

    // A plain text box shows the message literally, markup included, and scrolls when it is longer
    // than the fixed height.
    auto* details = new QPlainTextEdit(this);
    details->setObjectName("MemoError");
    details->setReadOnly(true);
    details->setPlainText(Message);
    details->setFixedHeight(90);

    std::string adviceText = Tr("You can continue, or restart or close Pelto Updater.");
    // The record is mentioned only when there is one; the sentence then goes before the advice.
    if (Recorded)
        adviceText = Tr("The error was recorded in the error log.") + " " + adviceText;
    auto* advice = new QLabel(Qs(adviceText), this);
    advice->setObjectName("LabelAdvice");
    advice->setWordWrap(true);

    // The inner layouts are made without a parent and get one when they are added to the outer
    // layout, which belongs to the dialog.
    auto* text = new QVBoxLayout;
    text->addWidget(heading);
    text->addWidget(details);
    text->addWidget(advice);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addLayout(text, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* buttonContinue = AddChoice(Tr("Continue"), "ButtonContinue", ccContinue);
    buttons->addWidget(buttonContinue);
    buttons->addWidget(AddChoice(Tr("Restart"), "ButtonRestart", ccRestart));
    buttons->addWidget(AddChoice(Tr("Close"), "ButtonClose", ccClose));
    // Continue, the choice that ends nothing, is the default button and has the focus at the
    // start.
    buttonContinue->setDefault(true);
    buttonContinue->setFocus();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    setFixedWidth(460);
}

// The dialog owns the new button as its parent; the caller only places it in a layout.
QPushButton* TCrashDialog::AddChoice(const std::string& Text, const char* Name,
                                     TCrashChoice Choice) {
    auto* button = new QPushButton(Qs(Text), this);
    button->setObjectName(Name);
    // Buttons in a dialog are auto-default unless told otherwise: moving the focus to Restart or
    // Close would make that one the default instead of Continue.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, Choice] {
        // Stored before accept() ends the dialog. Escape and the title bar do not come through
        // here, so FChoice keeps its initial ccContinue.
        FChoice = Choice;
        accept();
    });
    return button;
}

} // namespace pelto::gui

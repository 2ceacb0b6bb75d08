/*
 * Keeps a tray icon and its menu in step with the main window. A menu item either runs a handler
 * or clicks the button it mirrors, and UpdateCaptions rewrites the texts from the button stored on
 * each item. Hint, balloon and visibility are recorded even without a notification area, so their
 * getters still answer. SetHandlers adds connections without dropping earlier ones, so call it
 * once.
 */
#include "app/gui/mainwindow/TrayPresence.h"

#include "foundation/TrFormat.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>

namespace pelto::gui {
namespace {

// The drawer button an item mirrors; none for the first and the last item.
constexpr char MirroredButton[] = "MirroredButton";

QString Qs(const std::string& Text) {
    return QString::fromStdString(Text);
}

} // namespace

TTrayPresence::TTrayPresence(bool Available, const QIcon& Icon, QObject* Parent)
    : QObject(Parent), FAvailable(Available), FIcon(new QSystemTrayIcon(Icon, this)),
      FMenu(new QMenu()), FOpenItem(FMenu->addAction(QString())),
      FExitItem(FMenu->addAction(QString())) {
    FMenu->setObjectName("TrayMenu");
    // The platform opens the menu at the pointer on a right-button release; a left click
    // does nothing.
    FIcon->setContextMenu(FMenu);
    connect(FIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason R) {
        if (R == QSystemTrayIcon::DoubleClick && OnRestore)
            OnRestore();
    });
    connect(FIcon, &QSystemTrayIcon::messageClicked, this, [this] {
        if (OnRestore)
            OnRestore();
    });
    UpdateCaptions();
}

TTrayPresence::~TTrayPresence() {
    // The icon goes first, so that it cannot offer a menu that is about to be deleted. The menu
    // has no parent and the icon does not own it.
    FIcon->hide();
    delete FMenu;
}

void TTrayPresence::SetVisible(bool Visible) {
    FVisible = Visible;
    if (FAvailable)
        FIcon->setVisible(Visible);
}

void TTrayPresence::SetHint(const QString& Hint) {
    FHint = Hint;
    FIcon->setToolTip(Hint);
}

void TTrayPresence::ShowBalloon(const QString& Title, const QString& Text) {
    FBalloonTitle = Title;
    FBalloonText = Text;
    if (FAvailable && FVisible)
        FIcon->showMessage(Title, Text, QSystemTrayIcon::Information);
}

void TTrayPresence::ClearBalloon() {
    FBalloonTitle.clear();
    FBalloonText.clear();
}

void TTrayPresence::SetHandlers(std::function<void()> OnOpen, std::function<void()> OnExit) {
    connect(FOpenItem, &QAction::triggered, this, [OnOpen] { OnOpen(); });
    connect(FExitItem, &QAction::triggered, this, [OnExit] { OnExit(); });
}

// Button must outlive later UpdateCaptions calls, as the item keeps a plain pointer to it. A click
// on the item does nothing while Button is disabled.
void TTrayPresence::Mirror(QPushButton* Button) {
    auto* item = new QAction(FMenu);
    item->setProperty(MirroredButton, QVariant::fromValue<QObject*>(Button));
    connect(item, &QAction::triggered, Button, &QPushButton::click);
    FMenu->insertAction(FExitItem, item);
    UpdateCaptions();
}

void TTrayPresence::UpdateCaptions() {
    const std::string name = Tr("Pelto Updater");
    for (QAction* item : FMenu->actions()) {
        auto* button = qobject_cast<QPushButton*>(item->property(MirroredButton).value<QObject*>());
        if (button) {
            item->setText(button->text());
            // isHidden() tells whether the button itself was hidden; isVisible() would be false
            // for all of them while the main window is in the tray.
            item->setVisible(!button->isHidden());
        } else if (item == FOpenItem) {
            item->setText(Qs(TrFormat("Open %s", name)));
        } else {
            item->setText(Qs(TrFormat("Exit %s", name)));
        }
    }
}

} // namespace pelto::gui

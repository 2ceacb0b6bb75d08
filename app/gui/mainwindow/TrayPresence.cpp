#include "app/gui/mainwindow/TrayPresence.h"

#include "app/gui/mainwindow/DesktopNotifications.h"
#include "app/gui/mainwindow/StatusNotifierHost.h"
#include "app/gui/platform/XEmbedTray.h"
#include "app/gui/widgets/QtText.h"
#include "app/presenter/TrayTexts.h"
#include "foundation/Log.h"

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>

namespace pelto::gui {
namespace {

// The drawer button an item mirrors; none for the first and the last item.
constexpr char MirroredButton[] = "MirroredButton";

} // namespace

TTrayPresence::TTrayPresence(std::optional<bool> Available, const QString& IconPath,
                             QObject* Parent)
    : QObject(Parent), FAvailable(Available), FIconPath(IconPath), FMenu(new QMenu()),
      FOpenItem(FMenu->addAction(QString())), FExitItem(FMenu->addAction(QString())) {
    FMenu->setObjectName("TrayMenu");
    UpdateCaptions();
}

TTrayPresence::~TTrayPresence() {
    if (FIcon)
        FIcon->hide();
    delete FMenu;
}

QSystemTrayIcon& TTrayPresence::Icon() {
    if (FIcon)
        return *FIcon;
    // Qt asks the bus the same question as it makes the icon.
    FIconOnBus = FHost && FHost->Registered();
    FIcon = new QSystemTrayIcon(QIcon(FIconPath), this);
    FIcon->setToolTip(FHint);
    // The platform opens the menu at the pointer on a right-button release. StatusNotifierItem
    // panels send a left click as Activate (Trigger) and never a double click.
    FIcon->setContextMenu(FMenu);
    connect(FIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason R) {
        if (R == QSystemTrayIcon::Trigger)
            FClicked.start();
        if ((R == QSystemTrayIcon::DoubleClick || R == QSystemTrayIcon::Trigger) && OnRestore)
            OnRestore();
    });
    connect(FIcon, &QSystemTrayIcon::messageClicked, this, [this] {
        if (OnRestore)
            OnRestore();
    });
    return *FIcon;
}

bool TTrayPresence::Available() {
    if (!FAvailable) {
        if (FFollow && !FHost) {
            FHost = new TStatusNotifierHost(this);
            FEmbedTray = new TXEmbedTray(this);
            FHost->OnChanged = [this] { SetAvailable(FollowedAvailable()); };
            FEmbedTray->OnChanged = FHost->OnChanged;
        }
        FAvailable = FFollow ? FollowedAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
    }
    return *FAvailable;
}

bool TTrayPresence::FollowedAvailable() const {
    const bool host = FHost && FHost->Registered();
    const bool embedded = FEmbedTray && FEmbedTray->Present();
    // The icon cannot change its kind once made.
    if (FIcon)
        return FIconOnBus ? host : embedded;
    return host || embedded;
}

void TTrayPresence::SetVisible(bool Visible) {
    FVisible = Visible;
    ShowIcon();
}

void TTrayPresence::ShowIcon() {
    // Not visible: no need to ask the desktop.
    const bool shown = FVisible && Available();
    if (!FIcon && !shown)
        return;
    if (Icon().isVisible() == shown)
        return;
    // The second click of a double click that opened the window lands on the icon, not on
    // the panel behind it: a window manager gives the keyboard to a panel clicked, away from
    // the window just shown.
    const qint64 clickLeft =
        FClicked.isValid() ? QApplication::doubleClickInterval() - FClicked.elapsed() : 0;
    if (!shown && clickLeft > 0) {
        QTimer::singleShot(static_cast<int>(clickLeft), this, [this] { ShowIcon(); });
        return;
    }
    FIcon->setVisible(shown);
}

void TTrayPresence::SetAvailable(bool Available) {
    if (Available == this->Available())
        return;
    FAvailable = Available;
    WriteLog(Available ? "Notification area: present" : "Notification area: gone");
    ShowIcon();
    if (OnAvailabilityChanged)
        OnAvailabilityChanged(Available);
}

void TTrayPresence::FollowAvailability() {
    FFollow = true;
    FAvailable.reset();
}

void TTrayPresence::SetHint(const QString& Hint) {
    FHint = Hint;
    if (FIcon)
        FIcon->setToolTip(Hint);
}

void TTrayPresence::ShowBalloon(const QString& Title, const QString& Text) {
    FBalloonTitle = Title;
    FBalloonText = Text;
    if (!FVisible)
        return;
    if (FNotifications && FNotifications->Show(Title, Text))
        return;
    if (Available())
        Icon().showMessage(Title, Text, QSystemTrayIcon::Information);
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
    for (QAction* item : FMenu->actions()) {
        auto* button = qobject_cast<QPushButton*>(item->property(MirroredButton).value<QObject*>());
        if (button) {
            item->setText(button->text());
            item->setVisible(!button->isHidden());
        } else if (item == FOpenItem) {
            item->setText(Qs(presenter::TrayOpenText()));
        } else {
            item->setText(Qs(presenter::TrayExitText()));
        }
    }
}

} // namespace pelto::gui

#include "app/gui/mainwindow/TrayPresence.h"

#include "app/gui/mainwindow/DesktopNotifications.h"
#include "foundation/Log.h"
#include "foundation/TrFormat.h"
#include "foundation/Translate.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>

namespace pelto::gui {
namespace {

// The drawer button an item mirrors; none for the first and the last item.
constexpr char MirroredButton[] = "MirroredButton";

QString Qs(const std::string& Text) {
    return QString::fromStdString(Text);
}

} // namespace

TTrayPresence::TTrayPresence(std::optional<bool> Available, const QIcon& Icon, QObject* Parent)
    : QObject(Parent), FAvailable(Available), FIcon(new QSystemTrayIcon(Icon, this)),
      FMenu(new QMenu()), FOpenItem(FMenu->addAction(QString())),
      FExitItem(FMenu->addAction(QString())) {
    FMenu->setObjectName("TrayMenu");
    // The platform opens the menu at the pointer on a right-button release. StatusNotifierItem
    // panels send a left click as Activate (Trigger) and never a double click.
    FIcon->setContextMenu(FMenu);
    connect(FIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason R) {
        if ((R == QSystemTrayIcon::DoubleClick || R == QSystemTrayIcon::Trigger) && OnRestore)
            OnRestore();
    });
    connect(FIcon, &QSystemTrayIcon::messageClicked, this, [this] {
        if (OnRestore)
            OnRestore();
    });
    UpdateCaptions();
}

TTrayPresence::~TTrayPresence() {
    FIcon->hide();
    delete FMenu;
}

bool TTrayPresence::Available() const {
    if (!FAvailable)
        FAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    return *FAvailable;
}

void TTrayPresence::SetVisible(bool Visible) {
    FVisible = Visible;
    ShowIcon();
}

void TTrayPresence::ShowIcon() {
    // Not visible: no need to ask the desktop.
    const bool shown = FVisible && Available();
    if (FIcon->isVisible() != shown)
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

void TTrayPresence::FollowAvailability(int IntervalMs) {
    if (!FFollow) {
        FFollow = new QTimer(this);
        connect(FFollow, &QTimer::timeout, this,
                [this] { SetAvailable(QSystemTrayIcon::isSystemTrayAvailable()); });
    }
    FFollow->start(IntervalMs);
}

void TTrayPresence::SetHint(const QString& Hint) {
    FHint = Hint;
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
            item->setVisible(!button->isHidden());
        } else if (item == FOpenItem) {
            item->setText(Qs(TrFormat("Open %s", name)));
        } else {
            item->setText(Qs(TrFormat("Exit %s", name)));
        }
    }
}

} // namespace pelto::gui

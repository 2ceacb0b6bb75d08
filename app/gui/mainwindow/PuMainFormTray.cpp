// The main window's presence: tray, drawer, devices coming and going, the program's own
// update and the pointer on the picture and the link.
#include "app/gui/mainwindow/DevicePictures.h"
#include "app/gui/mainwindow/PuMainForm.h"
#include "app/gui/mainwindow/SideDrawer.h"
#include "app/gui/mainwindow/TrayPresence.h"
#include "app/gui/widgets/QtText.h"
#include "app/presenter/DrawerItems.h"
#include "app/presenter/TrayTexts.h"
#include "foundation/Log.h"
#include "net/ServerConfig.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>

namespace pelto::gui {
namespace {

constexpr char ChangeLogPath[] = "/products/soarix-mobile/soarix-mobile-change-log/";

} // namespace

void TPuMainForm::InitTrayIcon() {
    FTray = new TTrayPresence(FStart.TrayAvailable, ProgramIconPath(), this);
    UpdateTrayHint();
    FTray->SetHandlers([this] { ShowFromTray(); }, [this] { TrayExitClick(); });
    FTray->OnRestore = [this] { ShowFromTray(); };
    FTray->OnAvailabilityChanged = [this](bool Available) { TrayAvailabilityChanged(Available); };
    if (FStart.FollowTray)
        FTray->FollowAvailability();
}

void TPuMainForm::TrayAvailabilityChanged(bool Available) {
    ShowExitInDrawer();
    if (!Available && FTray->Visible()) {
        // The window would be out of reach.
        ShowFromTray();
    } else if (Available && !isVisible() && !FTray->Visible()) {
        // Started without a window: from now on it waits in the tray.
        FTray->SetVisible(true);
        WriteLog("Main window: in the tray");
    }
}

void TPuMainForm::ShowExitInDrawer() {
    const std::vector<presenter::TDrawerItem> items = presenter::DrawerItems(FTray->Available());
    SideButtonExit->setVisible(std::any_of(items.begin(), items.end(), [](const auto& Item) {
        return Item.Kind == presenter::EDrawerItem::Exit;
    }));
}

void TPuMainForm::closeEvent(QCloseEvent* Event) {
    if (FTray->Available()) {
        Event->ignore();
        SendToTray();
        return;
    }
    // Without a notification area a hidden window could not be reached again.
    WriteLog("Main window: closed without a notification area: ending");
    Event->accept();
    TrayExitClick();
}

void TPuMainForm::InitSidePanel() {
    for (QPushButton* button : {SideButtonSettings, SideButtonTroubleshooting, SideButtonAbout})
        FTray->Mirror(button);
    connect(SidePanel, &TSideDrawer::FocusLeftBehind, this, &TPuMainForm::FocusFirstControl);
    SidePanel->Init();
}

void TPuMainForm::SendToTray() {
    if (!FTray->Available()) {
        // Without a notification area a hidden window could not be reached again.
        WriteLog("Main window: stays shown (no notification area)");
        return;
    }
    FTray->ClearBalloon();
    FTray->SetVisible(true);
    // A window never shown has no place of the user's: the window manager places its first
    // showing as it places any new window.
    if (isVisible())
        FTrayPosition = pos();
    hide();
    setWindowState(windowState() | Qt::WindowMinimized);
    WriteLog("Main window: in the tray");
}

void TPuMainForm::ShowFromTray() {
    // None yet when the window is shown at the start.
    if (FTray)
        FTray->SetVisible(false);
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    if (FTrayPosition) {
        move(*FTrayPosition);
        // Also as the window's own wish: a window manager places a window mapped again
        // anew unless it asks for a position, and the widget sees no move to where it was.
        if (windowHandle())
            windowHandle()->setFramePosition(*FTrayPosition);
    }
    show();
    raise();
    activateWindow();
    // Qt may still take the window for the focused one from before it went to the tray (the
    // focus-out came while it was being hidden): the window system's focus-in then changes
    // nothing, and no control would get the keyboard again.
    if (QGuiApplication::focusWindow() == windowHandle() && !isActiveWindow()) {
        // Deprecated from Qt 6.5 on, without a replacement that mends Qt's own state.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(this);
        QT_WARNING_POP
    }
    FocusFirstControl();
    WriteLog("Main window: shown");
}

void TPuMainForm::SendToTrayInit() {
    if (!FTray->Available()) {
        // No window at all: the program keeps watching, and a second start shows it. A
        // notification area that appears later takes it in.
        FTray->SetVisible(true);
        WriteLog("Main window: hidden at start (no notification area)");
        return;
    }
    // No window is mapped at all: one placed off the screen is pulled back by window managers
    // that keep windows on it, shows a task bar button and takes the keyboard at login.
    SendToTray();
}

void TPuMainForm::ShowUpdatesBalloon(const presenter::TBalloon& Balloon) {
    WriteLog(Balloon.LogLine);
    FTray->ShowBalloon(Qs(Balloon.Title), Qs(Balloon.Text));
    UpdateTrayHint();
}

void TPuMainForm::DeviceConnected(TObject*, const TPeltoInfoList& ADevices) {
    for (const std::shared_ptr<TPeltoInfo>& dev : ADevices)
        FSession.Add(dev, FConThrd ? FConThrd->CompletedPasses() : 0);
    RebuildDeviceList();
    RefreshView();
    UpdateDeviceImage();
    UpdateTrayHint();
    const TPeltoInfo* dev = SelectedDevice();
    if (!dev)
        return;
    WriteLog("Main window: device shown: " + dev->GetName());
    if (!FTray->Visible())
        return;
    if (const std::optional<presenter::TBalloon> balloon = presenter::DeviceUpdatesBalloon(*dev))
        ShowUpdatesBalloon(*balloon);
}

void TPuMainForm::DeviceDisconnected(TObject*, const TPeltoInfoList& ADevices) {
    for (const std::shared_ptr<TPeltoInfo>& dev : ADevices) {
        if (!FSession.Find(dev.get()))
            continue;
        // An update thread may still report on it; not to this window any more.
        dev->Changed = nullptr;
        FSession.Remove(dev.get());
    }
    RebuildDeviceList();
    RefreshView();
    UpdateDeviceImage();
    FTray->ClearBalloon();
    UpdateTrayHint();
}

void TPuMainForm::LabelWhatsNewClick() {
    const QUrl url(Qs(GetServerConfig().Web + ChangeLogPath));
    // Only a web address goes to the desktop's handler.
    if (url.isValid() && (url.scheme() == "http" || url.scheme() == "https"))
        QDesktopServices::openUrl(url);
}

bool TPuMainForm::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == PanelMain && Event->type() == QEvent::Paint && !FWorkStarted)
        QTimer::singleShot(0, this, [this] { StartWork(); });
    if (Watched == ImagePelto && Event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        ImagePeltoMouseUp(mouse->button(), mouse->position().toPoint());
    } else if (Watched == LabelWhatsNew) {
        const QEvent::Type type = Event->type();
        if (type == QEvent::Enter || type == QEvent::Leave) {
            // Underlined under the pointer alone, also when it left while the link was
            // hidden; the keyboard's focus has a sign of its own.
            QFont font = LabelWhatsNew->font();
            font.setUnderline(type == QEvent::Enter && FWhatsNewShown);
            LabelWhatsNew->setFont(font);
        } else if (FWhatsNewShown && type == QEvent::MouseButtonRelease) {
            LabelWhatsNewClick();
        } else if (FWhatsNewShown && type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(Event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
                LabelWhatsNewClick();
                return true;
            }
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

} // namespace pelto::gui

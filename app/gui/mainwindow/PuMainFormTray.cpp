// The main window's presence: tray, drawer, devices coming and going, the program's own
// update and the pointer on the picture and the link.
#include "app/gui/mainwindow/DevicePictures.h"
#include "app/gui/mainwindow/PuMainForm.h"
#include "app/gui/mainwindow/SideDrawer.h"
#include "app/gui/mainwindow/TrayPresence.h"
#include "foundation/Log.h"
#include "foundation/TrFormat.h"
#include "update/ServerConfig.h"

#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace pelto::gui {
namespace {

constexpr int TrayInitDelayMs = 3000;
constexpr char ChangeLogPath[] = "/products/soarix-mobile/soarix-mobile-change-log/";

QString Qs(const std::string& Text) {
    return QString::fromStdString(Text);
}

// "Click here to update items: version, airspace and maps". Whole sentences, so that
// each language can order its words.
QString UpdatesMessage(const std::vector<std::string>& Names) {
    std::string list;
    for (size_t i = 0; i < Names.size(); ++i) {
        if (i == 0)
            list = Names[i];
        else if (i + 1 == Names.size())
            list = TrFormat("%s and %s", list, Names[i]);
        else
            list = TrFormat("%s, %s", list, Names[i]);
    }
    return Qs(TrFormat("Click here to update items: %s", list));
}

} // namespace

void TPuMainForm::InitTrayIcon() {
    FTray = new TTrayPresence(FStart.TrayAvailable, QIcon(ProgramIconPath()), this);
    FTray->SetHint(Qs(Tr("No Pelto connected")));
    FTray->SetHandlers([this] { ShowFromTray(); }, [this] { TrayExitClick(); });
    FTray->OnRestore = [this] { ShowFromTray(); };
}

void TPuMainForm::InitSidePanel() {
    for (QPushButton* button : {SideButtonSettings, SideButtonTroubleshooting, SideButtonAbout})
        FTray->Mirror(button);
    SidePanel->Init();
}

void TPuMainForm::SendToTray() {
    if (!FTray->Available()) {
        // Without a notification area the taskbar keeps the window reachable.
        showMinimized();
        WriteLog("Main window: minimised (no notification area)");
        return;
    }
    FTray->ClearBalloon();
    FTray->SetVisible(true);
    hide();
    setWindowState(windowState() | Qt::WindowMinimized);
    WriteLog("Main window: in the tray");
}

void TPuMainForm::ShowFromTray() {
    FTray->SetVisible(false);
    if (windowFlags() & Qt::Tool)
        setWindowFlag(Qt::Tool, false);
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
    WriteLog("Main window: shown");
}

void TPuMainForm::SendToTrayInit() {
    if (!FTray->Available()) {
        showMinimized();
        WriteLog("Main window: minimised at start (no notification area)");
        return;
    }
    const int top = y();
    setWindowFlag(Qt::Tool, true);
    move(x(), -2 * height());
    show();
    FTray->SetVisible(true);
    QTimer::singleShot(TrayInitDelayMs, this, [this, top] {
        move(x(), top);
        SendToTray();
        setWindowFlag(Qt::Tool, false);
    });
}

void TPuMainForm::ShowUpdatesBalloon(const QString& Text) {
    FTray->ShowBalloon(Qs(Tr("Updates for Pelto available")), Text);
    FTray->SetHint(Qs(Tr("Pelto connected")));
}

void TPuMainForm::DeviceConnected(TObject*, const TPeltoInfoList& ADevices) {
    for (TPeltoInfo* dev : ADevices)
        if (std::find(FDevices.begin(), FDevices.end(), dev) == FDevices.end())
            FDevices.push_back(dev);
    RebuildDeviceList();
    RefreshView();
    UpdateDeviceImage();
    const TPeltoInfo* dev = SelectedDevice();
    if (!dev)
        return;
    WriteLog("Main window: device shown: " + dev->GetName());
    std::vector<std::string> names;
    for (TUpdateType type : {utVersion, utAirspace, utMaps})
        if (dev->Update[type])
            names.push_back(GetUpdateTypeName(type));
    if (FTray->Visible() && !names.empty())
        ShowUpdatesBalloon(UpdatesMessage(names));
}

void TPuMainForm::DeviceDisconnected(TObject*, const TPeltoInfoList& ADevices) {
    for (TPeltoInfo* dev : ADevices) {
        const auto it = std::find(FDevices.begin(), FDevices.end(), dev);
        if (it == FDevices.end())
            continue;
        // An update thread may still report on it; not to this window any more.
        dev->Changed = nullptr;
        FDevices.erase(it);
    }
    RebuildDeviceList();
    RefreshView();
    UpdateDeviceImage();
    FTray->ClearBalloon();
    FTray->SetHint(Qs(Tr("No Pelto connected")));
}

void TPuMainForm::RunSetup() {
    const std::string path = TConnectThread::AppSetupPath();
    if (!QFileInfo(Qs(path)).isFile())
        return;
    if (!FSetupTrusted) {
        WriteLog("Setup not opened: it did not come over verified https: " + path);
        return;
    }
    WriteLog("Opening setup: " + path);
    QDesktopServices::openUrl(QUrl::fromLocalFile(Qs(path)));
}

void TPuMainForm::LabelWhatsNewClick() {
    const QUrl url(Qs(GetServerConfig().Web + ChangeLogPath));
    // Only a web address goes to the desktop's handler.
    if (url.isValid() && (url.scheme() == "http" || url.scheme() == "https"))
        QDesktopServices::openUrl(url);
}

bool TPuMainForm::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == this && Event->type() == QEvent::Paint && !FWorkStarted)
        QTimer::singleShot(0, this, [this] { StartWork(); });
    if (Watched == ImagePelto && Event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(Event);
        ImagePeltoMouseUp(mouse->button(), mouse->position().toPoint());
    } else if (Watched == LabelWhatsNew && FWhatsNewShown) {
        QFont font = LabelWhatsNew->font();
        if (Event->type() == QEvent::Enter || Event->type() == QEvent::Leave) {
            font.setUnderline(Event->type() == QEvent::Enter);
            LabelWhatsNew->setFont(font);
        } else if (Event->type() == QEvent::MouseButtonRelease) {
            LabelWhatsNewClick();
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

} // namespace pelto::gui

#pragma once

// What the main window's tests share: a device as the connection thread reports it, a
// catcher of the addresses the window hands to the desktop, and the surroundings of a run.
#include "app/gui/shell/QtDispatcher.h"
#include "foundation/PeltoInfo.h"
#include "foundation/PeltoUpdateInfo.h"
#include "tests/app/gui/DialogTestSupport.h"
#include "tests/app/presenter/PresenterDevice.h"
#include "tests/support/VendorServer.h"

#include <QList>
#include <QObject>
#include <QUrl>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace pelto::test {

// A device of Kind on Drive with software 5.3, everything up to date until Offer.
struct TestDevice {
    explicit TestDevice(const std::string& Drive, TPeltoType Kind = otRegular)
        : Shared(PresenterDevice(Drive, Kind)), Dev(*Shared) {}
    // A record of version 5.9 for Type, its row in State.
    TPeltoUpdateInfo* Offer(TUpdateType Type, std::vector<std::string> Files = {},
                            TUpdateState State = usAvailable) {
        return test::Offer(Dev, Type, std::move(Files), State);
    }
    // Held as the connection thread hands devices out; Dev is the same object.
    std::shared_ptr<TPeltoInfo> Shared;
    TPeltoInfo& Dev;
};

// Receives the addresses the window hands to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT

  public:
    QList<QUrl> Urls;

  public slots:
    void Open(const QUrl& Url) { Urls.append(Url); }
};

// The vendor server of a window test: the program's own update stays away, since it would
// end the window's run.
inline std::unique_ptr<VendorServer> WindowTestVendor() {
    auto server = std::make_unique<VendorServer>();
    server->UseAsVendor();
    server->AddFault("/PeltoUpdater/*", "status=404");
    return server;
}

// One test's surroundings: folders of its own, no device, and a dispatcher (gone first).
class WindowTestRun {
  public:
    WindowTestRun() { ::setenv("PELTO_DRIVES", (FData.Temp().Path() + "/no-device").c_str(), 1); }

  private:
    ScopedDataFolder FData;
    gui::TQtDispatcher FDispatcher;
};

} // namespace pelto::test

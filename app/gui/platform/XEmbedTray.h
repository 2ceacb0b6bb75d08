#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <functional>

struct xcb_connection_t;

namespace pelto::gui {

// The XEmbed notification area of an X display (the owner of the selection
// "_NET_SYSTEM_TRAY_S<screen>"), followed from the X server's own events: a tray that comes
// announces itself with a MANAGER message to the root window, one that goes destroys its
// window. Nothing is asked of Qt's tray icon, whose first use settles for the whole process
// which kind of tray it speaks. Inert (never present) on a platform other than xcb.
// User-interface thread only.
class TXEmbedTray : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

  public:
    explicit TXEmbedTray(QObject* Parent = nullptr);
    ~TXEmbedTray() override;

    bool Present() const { return FOwner != 0; }
    // A tray that came or went.
    std::function<void()> OnChanged;

    bool nativeEventFilter(const QByteArray& EventType, void* Message, qintptr* Result) override;

  private:
    // Reads the selection's owner again and watches its window; true when it changed.
    bool ReadOwner();

    xcb_connection_t* FConnection = nullptr;
    uint32_t FRoot = 0;
    uint32_t FSelection = 0;
    uint32_t FManager = 0;
    uint32_t FOwner = 0;
};

} // namespace pelto::gui

#pragma once

#include "foundation/Object.h"
#include "news/RssFeed.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;
class QTimer;

namespace pelto::gui {

class TNewsIcon;

// The vendor's news along the bottom of the main window: one item at a time, its date
// above its title, fading in and out and rotating among the first three items of the
// feed; a click opens the item's web page. It rotates only while it is seen: hidden (the
// window in the tray) or minimised it stops, and it goes on with the next item when shown. Lives on
// the user-interface thread; the feed's worker reaches it only through a request that this panel
// forgets when it goes away.
class TNewsPanel : public QWidget {
    Q_OBJECT

  public:
    // The rhythm per item: fade in, shown until the fade-out starts (counted from the
    // start of the fade-in), hidden until the next item (counted from the start of the
    // fade-out). Tests shorten it.
    struct TTiming {
        int FadeMs = 1000;
        int ShownMs = 5000; // FRssInterval
        int HiddenMs = 1500;
    };

    explicit TNewsPanel(QWidget* Parent = nullptr);
    ~TNewsPanel() override;

    // Fetches the feed of the configured web server; its items start the rotation once the
    // panel is shown.
    void Start();
    // Starts the next item at once, in the language now chosen.
    void LanguageChanged();

    void RssCallback(TObject* Sender, const TRssItems& RssItems);
    void RssTimer();

    void SetTiming(const TTiming& Timing) { FTiming = Timing; }
    void SetAttemptDelay(std::chrono::milliseconds Delay) { FAttemptDelay = Delay; }

    // The state on show, for the main window and the tests.
    int SelectedItem() const { return FRssSelectedItem; }
    const TRssItems& Items() const { return FRssItems; }
    double Opacity() const;
    QTimer* Timer() const { return FRssTimer; }
    QPropertyAnimation* Fade() const { return FFade; }
    QLabel* LabelDate() const { return FLabelDate; }
    QLabel* LabelLink() const { return FLabelLink; }
    TNewsIcon* Icon() const { return FImage; }
    std::shared_ptr<TRssRequest> Request() const { return FRequest; }

    static constexpr int PanelHeight = 50;
    static constexpr int MaxShownItems = 3;

  signals:
    // An item started to fade in.
    void ItemShown(int Index);

  protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;
    void changeEvent(QEvent* Event) override;

  private:
    // The icon is read out as what it stands for, in the current language.
    void NameIcon();
    // The title on show, cut to the lines its label holds.
    void ShowTitle();
    void PanelNewsClick();
    void PanelNewsEnter(QObject* Sender);
    void PanelNewsLeave(QObject* Sender);
    void FadeTo(double Opacity);
    // From invisible: the next item fades in and the timer runs.
    void StartRotation();
    // Whether anybody can see the panel: shown, in a window that is not minimised.
    bool Looked() const;
    void PauseRotation();
    void ResumeRotation();

    TRssItems FRssItems;
    int FRssSelectedItem = -1;
    QString FTitle; // the whole title of the item on show
    TTiming FTiming;
    std::chrono::milliseconds FAttemptDelay = RssAttemptDelay;
    std::shared_ptr<TRssRequest> FRequest;

    QTimer* FRssTimer;
    QGraphicsOpacityEffect* FOpacity;
    QPropertyAnimation* FFade;
    TNewsIcon* FImage;
    QLabel* FLabelDate;
    QLabel* FLabelLink;
    QPointer<QWidget> FWatchedWindow; // whose minimising pauses the rotation
};

// Whether a feed's link may be handed to the desktop: an http or https address only.
bool IsWebLink(const QString& Link);

} // namespace pelto::gui

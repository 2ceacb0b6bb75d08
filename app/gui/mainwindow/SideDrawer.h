#pragma once

#include <QWidget>

class QPropertyAnimation;

namespace pelto::gui {

// The drawer over the main window's left edge: open FWidthMax wide, closed FWidthMin, its
// content anchored to its right edge so that a narrower drawer moves it out of sight to the
// left. Opens when the pointer enters, closes when it leaves the drawer or the keyboard's
// focus leaves its buttons for another control of the window. A dialog opened from it takes
// the pointer's leave while the pointer is still over the drawer: once the window is
// unblocked or shown again, the drawer closes when the pointer is outside it
// (unless the keys opened it and its buttons still have the focus).
class TSideDrawer : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal PanelWidth READ PanelWidth WRITE SetPanelWidth)

  public:
    explicit TSideDrawer(QWidget* Parent);

    // The panel that holds the buttons, the design width wide.
    QWidget* Content() const { return FContent; }

    // Takes the design width as the open width and closes the drawer.
    void Init();
    qreal PanelWidth() const { return FWidth; }
    void SetPanelWidth(qreal Width);
    qreal WidthMax() const { return FWidthMax; }
    qreal WidthMin() const { return FWidthMin; }

    // Only from the exact closed width: the drawer opens in 0.24 s.
    void Expand();
    // Only from the exact open width, and only when Point (window coordinates) lies outside
    // the drawer: it closes in 0.36 s.
    void Collapse(QPoint Point);
    // From the keyboard, wherever the pointer is and whatever the drawer is doing.
    void Open();
    void Close();
    bool IsOpen() const { return FOpen; }
    bool Animating() const;

  signals:
    // The drawer closed while one of its buttons had the keyboard's focus: the focus is to
    // go to a control that can be seen.
    void FocusLeftBehind();

  protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void paintEvent(QPaintEvent* Event) override;

  private:
    void Animate(qreal Target, int Milliseconds, bool Opening);
    // The buttons take the focus only while the drawer is open or opening: a closed drawer
    // holds them out of sight.
    void SetOpen(bool Open);
    void FocusChanged(QWidget* Old, QWidget* Now);
    // Closes an open drawer that the pointer is no longer over.
    void CloseUnlessPointed();

    static constexpr int DesignWidth = 145;
    qreal FWidth = DesignWidth;
    qreal FWidthMax = DesignWidth;
    qreal FWidthMin = 15;
    bool FOpen = true;
    bool FOpenedByKeys = false;
    QWidget* FContent;
    QPropertyAnimation* FAnimation;
};

} // namespace pelto::gui

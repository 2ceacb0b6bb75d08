#pragma once

#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

namespace pelto::gui {

// The news panel's icon: two pictures, the resting one and the lit one, blended by an
// animation of 0.2 s that runs forwards when the pointer is on the news and backwards when
// it leaves.
class TNewsIcon : public QWidget {
    Q_OBJECT

  public:
    explicit TNewsIcon(QWidget* Parent = nullptr);

    // Stops the animation and runs it towards the lit picture (Forward) or the resting one.
    void Animate(bool Forward);
    // 0: the resting picture, 1: the lit one.
    double Progress() const { return FProgress; }

    static constexpr int Width = 30;
    static constexpr int Height = 37;
    static constexpr int DurationMs = 200;

  protected:
    void paintEvent(QPaintEvent* Event) override;

  private:
    QPixmap FResting;
    QPixmap FLit;
    QVariantAnimation FAnimation;
    double FProgress = 0;
};

} // namespace pelto::gui

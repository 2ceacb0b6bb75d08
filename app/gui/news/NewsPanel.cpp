#include "app/gui/news/NewsPanel.h"

#include "app/gui/news/NewsIcon.h"
#include "app/gui/widgets/TextLines.h"
#include "foundation/Translate.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace pelto::gui {

namespace {

// The panel has room for two short lines; a feed's layout whitespace is not shown, and a
// huge text is not laid out on every turn.
constexpr int MaxShownCharacters = 300;

QString ShownText(const std::string& Text) {
    return QString::fromStdString(Text.substr(0, size_t{MaxShownCharacters} * 4))
        .simplified()
        .left(MaxShownCharacters);
}

// Text in the lines that Room holds whole, broken at word boundaries; a text that goes on
// beyond them ends, at a word boundary, with an ellipsis on its last line.
QString WholeLines(const QFont& Font, const QString& Text, const QSize& Room) {
    const QFontMetrics metrics(Font);
    const auto most = static_cast<qsizetype>(std::max(1, Room.height() / metrics.lineSpacing()));
    const int width = std::max(1, Room.width());
    QStringList lines = WrappedLines(Font, Text, width);
    if (lines.size() <= most)
        return lines.join('\n');
    // The last line takes what fits of the rest, whole words and the ellipsis.
    const QString ellipsis(QChar(0x2026));
    QString last;
    for (const QString& word : lines.mid(most - 1).join(' ').split(' ', Qt::SkipEmptyParts)) {
        const QString longer = last.isEmpty() ? word : last + ' ' + word;
        if (metrics.horizontalAdvance(longer + ellipsis) > width)
            break;
        last = longer;
    }
    // Only a word longer than the whole line, broken inside itself, is cut inside itself.
    if (last.isEmpty())
        last = metrics.elidedText(lines[most - 1] + lines[most], Qt::ElideRight, width);
    else
        last += ellipsis;
    lines.resize(most);
    lines.back() = last;
    return lines.join('\n');
}

} // namespace

bool IsWebLink(const QString& Link) {
    const QUrl url(Link.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

TNewsPanel::TNewsPanel(QWidget* Parent)
    : QWidget(Parent), FRssTimer(new QTimer(this)), FOpacity(new QGraphicsOpacityEffect(this)),
      FFade(new QPropertyAnimation(FOpacity, "opacity", this)), FImage(new TNewsIcon(this)),
      FLabelDate(new QLabel(this)), FLabelLink(new QLabel(this)) {
    setObjectName("PanelNews");
    setFixedHeight(PanelHeight);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);

    // Feed texts are shown as written: never as markup that could load or link anything.
    for (QLabel* label : {FLabelDate, FLabelLink}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    FLabelDate->setObjectName("PanelNewsLabelDate");
    FLabelDate->setText("Article Title");
    FLabelLink->setObjectName("PanelNewsLabelLink");
    FLabelLink->setText("Article Text");
    // Broken into its lines here: only whole lines show, never a sliver of one more.
    FLabelLink->setWordWrap(false);
    FLabelLink->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    QFont bold = FLabelLink->font();
    bold.setBold(true);
    FLabelLink->setFont(bold);
    FLabelLink->installEventFilter(this);
    FImage->setObjectName("PanelNewsImage");
    NameIcon();
    // The design's placeholders are never read out: the texts show only with a feed's item.
    FLabelDate->hide();
    FLabelLink->hide();
    // Reached by Tab only while an item is on show.
    setFocusPolicy(Qt::NoFocus);

    auto* right = new QVBoxLayout;
    right->setContentsMargins(8, 0, 0, 0);
    right->setSpacing(0);
    right->addWidget(FLabelDate);
    right->addWidget(FLabelLink, 1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(26, 5, 5, 0);
    layout->setSpacing(0);
    layout->addWidget(FImage, 0, Qt::AlignTop);
    layout->addLayout(right, 1);

    FOpacity->setOpacity(0);
    setGraphicsEffect(FOpacity);
    FRssTimer->setInterval(FTiming.ShownMs);
    connect(FRssTimer, &QTimer::timeout, this, &TNewsPanel::RssTimer);
}

TNewsPanel::~TNewsPanel() {
    if (FRequest)
        FRequest->Forget();
}

void TNewsPanel::Start() {
    // The callback holds a bare pointer to this panel, so a former request is forgotten before its
    // handle is replaced, as in the destructor.
    if (FRequest)
        FRequest->Forget();
    FRequest = GetRSSFeed(
        RssFeedUrl(),
        [this](TObject* Sender, const TRssItems& RssItems) { RssCallback(Sender, RssItems); },
        FAttemptDelay);
}

void TNewsPanel::NameIcon() {
    FImage->setAccessibleName(QString::fromStdString(Tr("News")));
}

void TNewsPanel::LanguageChanged() {
    NameIcon();
    FFade->stop();
    // At opacity 0 RssTimer takes its fade-in branch, so a new item appears in place of a
    // fade-out. Setting the interval there also restarts a running timer, which gives the item its
    // full time.
    FOpacity->setOpacity(0);
    if (Looked())
        RssTimer();
}

bool TNewsPanel::Looked() const {
    return isVisible() && !window()->isMinimized();
}

double TNewsPanel::Opacity() const {
    return FOpacity->opacity();
}

void TNewsPanel::RssCallback(TObject*, const TRssItems& RssItems) {
    // An empty answer also drops the items held before: one on show still fades out, then RssTimer
    // finds nothing to fade in.
    FRssItems.clear();
    if (RssItems.empty())
        return;
    FRssItems = RssItems;
    FLabelDate->show();
    FLabelLink->show();
    setFocusPolicy(Qt::StrongFocus);
    PanelNewsLeave(nullptr);
    setCursor(Qt::PointingHandCursor);
    FLabelLink->setCursor(Qt::PointingHandCursor);
    if (Looked())
        StartRotation();
}

void TNewsPanel::StartRotation() {
    FFade->stop();
    // The opacity must be 0 before RssTimer is called, or it could fade out instead of showing an
    // item. The timer starts last, with the interval RssTimer has just set.
    FOpacity->setOpacity(0);
    RssTimer();
    FRssTimer->start();
}

void TNewsPanel::ResumeRotation() {
    // The check for a running timer keeps repeated show and state events from skipping to the next
    // item.
    if (Looked() && !FRssItems.empty() && !FRssTimer->isActive())
        StartRotation();
}

void TNewsPanel::PauseRotation() {
    // Nobody looks (the window in the tray or minimised): no timer and no fade until then.
    FRssTimer->stop();
    FFade->stop();
    FOpacity->setOpacity(0);
}

void TNewsPanel::showEvent(QShowEvent* Event) {
    QWidget::showEvent(Event);
    // A minimised window still counts as shown; its state changes tell when it is looked at.
    if (FWatchedWindow != window()) {
        // The panel may have moved to another window since it was last shown; the old one must no
        // longer pause it. The guarded pointer is null if that window is gone.
        if (FWatchedWindow)
            FWatchedWindow->removeEventFilter(this);
        FWatchedWindow = window();
        if (FWatchedWindow != this)
            FWatchedWindow->installEventFilter(this);
    }
    ResumeRotation();
}

void TNewsPanel::hideEvent(QHideEvent* Event) {
    PauseRotation();
    QWidget::hideEvent(Event);
}

void TNewsPanel::changeEvent(QEvent* Event) {
    // The panel as a window of its own (tests) gets its own state changes.
    if (Event->type() == QEvent::WindowStateChange)
        isMinimized() ? PauseRotation() : ResumeRotation();
    QWidget::changeEvent(Event);
}

void TNewsPanel::RssTimer() {
    if (FOpacity->opacity() != 1.0) {
        if (FRssItems.empty())
            return;
        FRssTimer->setInterval(FTiming.ShownMs);
        FadeTo(1.0);
        const int shown = std::min<int>(static_cast<int>(FRssItems.size()), MaxShownItems);
        FRssSelectedItem = (FRssSelectedItem + 1) % shown;
        const TRssItem& item = FRssItems[static_cast<size_t>(FRssSelectedItem)];
        FLabelDate->setText(ShownText(item.PubDate));
        FTitle = ShownText(item.Title);
        ShowTitle();
        setAccessibleName(QString::fromStdString(Tr("News")) + ": " + FTitle);
        setAccessibleDescription(FLabelDate->text());
        emit ItemShown(FRssSelectedItem);
    } else {
        FRssTimer->setInterval(FTiming.HiddenMs);
        FadeTo(0.0);
    }
}

void TNewsPanel::ShowTitle() {
    const QString shown = WholeLines(FLabelLink->font(), FTitle, FLabelLink->contentsRect().size());
    if (FLabelLink->text() != shown)
        FLabelLink->setText(shown);
    FLabelLink->setAccessibleName(FTitle);
    FLabelLink->setToolTip(shown.endsWith(QChar(0x2026)) ? FTitle : QString());
}

void TNewsPanel::FadeTo(double Opacity) {
    FFade->stop();
    FFade->setDuration(FTiming.FadeMs);
    // Starting from the present opacity avoids a jump when a running fade is cut short.
    FFade->setStartValue(FOpacity->opacity());
    FFade->setEndValue(Opacity);
    FFade->start();
}

void TNewsPanel::PanelNewsClick() {
    // The index is -1 before the first item is shown, and can lie past the end after an empty or
    // shorter feed has replaced the items.
    if (FRssSelectedItem < 0 || FRssSelectedItem >= static_cast<int>(FRssItems.size()))
        return;
    // A feed must not make the desktop open a local file or another program's scheme.
    const QString link =
        QString::fromStdString(FRssItems[static_cast<size_t>(FRssSelectedItem)].Link).trimmed();
    if (IsWebLink(link))
        QDesktopServices::openUrl(QUrl(link, QUrl::StrictMode));
}

void TNewsPanel::PanelNewsEnter(QObject* Sender) {
    FImage->Animate(true);
    if (Sender == FLabelLink) {
        QFont font = FLabelLink->font();
        font.setUnderline(true);
        FLabelLink->setFont(font);
    }
}

void TNewsPanel::PanelNewsLeave(QObject* Sender) {
    FImage->Animate(false);
    // RssCallback passes null to put just the icon at rest; the title's font then stays as it is.
    if (Sender == FLabelLink) {
        QFont font = FLabelLink->font();
        font.setUnderline(false);
        FLabelLink->setFont(font);
    }
}

void TNewsPanel::mousePressEvent(QMouseEvent* Event) {
    Event->accept(); // so that the release comes here too
}

void TNewsPanel::mouseReleaseEvent(QMouseEvent* Event) {
    // Releasing the button outside the panel abandons the click.
    if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()))
        PanelNewsClick();
}

void TNewsPanel::keyPressEvent(QKeyEvent* Event) {
    const int key = Event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
        PanelNewsClick();
    else
        QWidget::keyPressEvent(Event);
}

bool TNewsPanel::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FWatchedWindow && Event->type() == QEvent::WindowStateChange)
        FWatchedWindow->isMinimized() ? PauseRotation() : ResumeRotation();
    if (Watched == FLabelLink) {
        // The layout gives the title its room after the panel is shown.
        if (Event->type() == QEvent::Resize && !FTitle.isEmpty())
            ShowTitle();
        if (Event->type() == QEvent::Enter)
            PanelNewsEnter(Watched);
        else if (Event->type() == QEvent::Leave)
            PanelNewsLeave(Watched);
    }
    return QWidget::eventFilter(Watched, Event);
}

} // namespace pelto::gui

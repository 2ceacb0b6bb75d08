#include "app/gui/news/NewsIcon.h"
#include "app/gui/news/NewsPanel.h"
#include "app/gui/shell/QtDispatcher.h"
#include "tests/support/TempDataFolder.h"
#include "tests/support/VendorServer.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstdlib>
#include <string>
#include <vector>

using pelto::TRssItem;
using pelto::TRssItems;
using pelto::gui::TNewsPanel;

// Stands in for the desktop's handler of the schemes a link may carry.
class UrlRecorder : public QObject {
    Q_OBJECT

  public:
    UrlRecorder() {
        for (const char* scheme : {"http", "https", "file", "ftp", "mailto", "smb"})
            QDesktopServices::setUrlHandler(scheme, this, "Open");
    }
    ~UrlRecorder() override {
        for (const char* scheme : {"http", "https", "file", "ftp", "mailto", "smb"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    QStringList Opened;

  public slots:
    void Open(const QUrl& Url) { Opened << Url.toString(); }
};

namespace {

TRssItems Items(int Count) {
    TRssItems items;
    for (int i = 1; i <= Count; ++i)
        items.push_back({"Sat, 0" + std::to_string(i) + " Jun 2024", "Title " + std::to_string(i),
                         "https://example.org/news/" + std::to_string(i), "About"});
    return items;
}

// Lets the running fade reach its end at once, as the clock would.
void EndFade(TNewsPanel& Panel) {
    QPropertyAnimation* fade = Panel.Fade();
    fade->setCurrentTime(fade->duration());
}

} // namespace

class NewsPanelTest : public QObject {
    Q_OBJECT

  private slots:
    void init() { pelto::test::SetAppHomes(FTemp.Path()); }

    // Five items: 1, 2, 3, 1, 2, never 4 or 5; each with 1 s fade in, shown until 5 s,
    // 1 s fade out and hidden until 1.5 s after it began.
    void RotatesAmongTheFirstThreeWithTheFadeRhythm() {
        TNewsPanel panel;
        panel.show(); // the rotation runs while the panel is shown
        QCOMPARE(panel.height(), TNewsPanel::PanelHeight);
        QCOMPARE(panel.Opacity(), 0.0);
        panel.RssTimer(); // without items nothing happens
        QCOMPARE(panel.SelectedItem(), -1);
        QVERIFY(!panel.Timer()->isActive());

        panel.RssCallback(nullptr, Items(5));
        QVERIFY(panel.Timer()->isActive());
        QCOMPARE(panel.cursor().shape(), Qt::PointingHandCursor);
        std::vector<int> shown;
        for (int step = 0; step < 5; ++step) {
            shown.push_back(panel.SelectedItem());
            QCOMPARE(panel.LabelLink()->text(), QString("Title %1").arg(panel.SelectedItem() + 1));
            QCOMPARE(panel.LabelDate()->text(),
                     QString("Sat, 0%1 Jun 2024").arg(panel.SelectedItem() + 1));
            // Fading in.
            QCOMPARE(panel.Fade()->endValue().toDouble(), 1.0);
            QCOMPARE(panel.Fade()->duration(), 1000);
            QCOMPARE(panel.Timer()->interval(), 5000);
            EndFade(panel);
            QCOMPARE(panel.Opacity(), 1.0);
            panel.RssTimer();
            // Fading out.
            QCOMPARE(panel.Fade()->endValue().toDouble(), 0.0);
            QCOMPARE(panel.Fade()->duration(), 1000);
            QCOMPARE(panel.Timer()->interval(), 1500);
            EndFade(panel);
            panel.RssTimer();
        }
        QCOMPARE(shown, (std::vector<int>{0, 1, 2, 0, 1}));
    }

    // One item comes back after each fade-out.
    void OneItemIsShownAgainAndAgain() {
        TNewsPanel panel;
        panel.show(); // the rotation runs while the panel is shown
        panel.RssCallback(nullptr, Items(1));
        for (int step = 0; step < 3; ++step) {
            QCOMPARE(panel.SelectedItem(), 0);
            EndFade(panel);
            panel.RssTimer();
            EndFade(panel);
            panel.RssTimer();
        }
    }

    // No items: the panel stays invisible, the timer off, clicks do nothing.
    void EmptyFeedKeepsThePanelHidden() {
        UrlRecorder recorder;
        TNewsPanel panel;
        panel.RssCallback(nullptr, {});
        QVERIFY(!panel.Timer()->isActive());
        QCOMPARE(panel.Opacity(), 0.0);
        QTest::mouseClick(&panel, Qt::LeftButton);
        QVERIFY(recorder.Opened.isEmpty());
    }

    // A language change while item 2 is fully visible fades item 3 in at once.
    void LanguageChangeStartsTheNextItem() {
        TNewsPanel panel;
        panel.show(); // the rotation runs while the panel is shown
        panel.RssCallback(nullptr, Items(5));
        EndFade(panel);
        panel.RssTimer();
        EndFade(panel);
        panel.RssTimer();
        EndFade(panel);
        QCOMPARE(panel.SelectedItem(), 1);
        QCOMPARE(panel.Opacity(), 1.0);
        panel.LanguageChanged();
        QCOMPARE(panel.SelectedItem(), 2);
        QCOMPARE(panel.Fade()->endValue().toDouble(), 1.0);
        QCOMPARE(panel.Timer()->interval(), 5000);
    }

    // On the clock, with a short rhythm: the timer drives the same order.
    void TheTimerDrivesTheRotation() {
        TNewsPanel panel;
        panel.show(); // the rotation runs while the panel is shown
        panel.SetTiming({10, 40, 30});
        std::vector<int> shown;
        connect(&panel, &TNewsPanel::ItemShown, [&](int Index) { shown.push_back(Index); });
        panel.RssCallback(nullptr, Items(4));
        QTRY_VERIFY_WITH_TIMEOUT(shown.size() >= 5, 20000);
        QCOMPARE(std::vector<int>(shown.begin(), shown.begin() + 5),
                 (std::vector<int>{0, 1, 2, 0, 1}));
    }

    // Hidden (the window in the tray) the panel neither rotates nor fades; shown again, the
    // next item fades in at once. A feed that arrives while hidden waits for the show.
    void RotationStopsWhileHiddenAndGoesOnWithTheNextItem() {
        TNewsPanel panel;
        panel.show();
        panel.RssCallback(nullptr, Items(3));
        EndFade(panel);
        QCOMPARE(panel.SelectedItem(), 0);
        panel.hide();
        QVERIFY(!panel.Timer()->isActive());
        QCOMPARE(panel.Fade()->state(), QAbstractAnimation::Stopped);
        QCOMPARE(panel.Opacity(), 0.0);
        panel.show();
        QVERIFY(panel.Timer()->isActive());
        QCOMPARE(panel.SelectedItem(), 1);
        QCOMPARE(panel.Fade()->state(), QAbstractAnimation::Running);
        QCOMPARE(panel.Fade()->endValue().toDouble(), 1.0);

        // Hidden during the fade-out; a language change while hidden starts nothing.
        EndFade(panel);
        panel.RssTimer();
        panel.hide();
        panel.LanguageChanged();
        QVERIFY(!panel.Timer()->isActive());
        QCOMPARE(panel.Fade()->state(), QAbstractAnimation::Stopped);
        panel.show();
        QCOMPARE(panel.SelectedItem(), 2);

        TNewsPanel later;
        later.RssCallback(nullptr, Items(2));
        QVERIFY(!later.Timer()->isActive());
        QCOMPARE(later.SelectedItem(), -1);
        later.show();
        QVERIFY(later.Timer()->isActive());
        QCOMPARE(later.SelectedItem(), 0);
    }

    // A minimised window counts as shown but nobody sees it: the panel in it pauses too.
    void RotationStopsWhileTheWindowIsMinimised() {
        QWidget window;
        auto* panel = new TNewsPanel(&window);
        window.show();
        panel->RssCallback(nullptr, Items(3));
        QVERIFY(panel->Timer()->isActive());
        QCOMPARE(panel->SelectedItem(), 0);
        window.setWindowState(Qt::WindowMinimized);
        QVERIFY(!panel->Timer()->isActive());
        QCOMPARE(panel->Fade()->state(), QAbstractAnimation::Stopped);
        window.setWindowState(Qt::WindowNoState);
        QVERIFY(panel->Timer()->isActive());
        QCOMPARE(panel->SelectedItem(), 1);

        // A feed that arrives while minimised waits as well.
        QWidget other;
        auto* later = new TNewsPanel(&other);
        other.showMinimized();
        later->RssCallback(nullptr, Items(2));
        QVERIFY(!later->Timer()->isActive());
        other.setWindowState(Qt::WindowNoState);
        QVERIFY(later->Timer()->isActive());
        QCOMPARE(later->SelectedItem(), 0);
    }

    // A click opens the item on show when its link is a web address, and nothing else.
    void OnlyWebLinksAreOpened() {
        UrlRecorder recorder;
        TNewsPanel panel;
        panel.resize(300, TNewsPanel::PanelHeight);
        panel.show(); // the rotation runs while the panel is shown
        TRssItems items = {{"d", "web", "https://example.org/a?b=1", ""},
                           {"d", "file", "file:///etc/passwd", ""},
                           {"d", "none", "", ""}};
        panel.RssCallback(nullptr, items);
        QTest::mouseClick(panel.LabelLink(), Qt::LeftButton);
        QCOMPARE(recorder.Opened, QStringList{"https://example.org/a?b=1"});
        for (const char* link : {"file:///etc/passwd", "/etc/passwd", "", "javascript:alert(1)",
                                 "smb://host/share", "http://", "mailto:a@example.org"})
            QVERIFY2(!pelto::gui::IsWebLink(link), link);
        QVERIFY(pelto::gui::IsWebLink("HTTP://Example.org/x"));
        EndFade(panel);
        panel.RssTimer();
        EndFade(panel);
        panel.RssTimer();
        QCOMPARE(panel.SelectedItem(), 1);
        QTest::mouseClick(&panel, Qt::LeftButton);
        EndFade(panel);
        panel.RssTimer();
        EndFade(panel);
        panel.RssTimer();
        QCOMPARE(panel.SelectedItem(), 2);
        QTest::mouseClick(&panel, Qt::LeftButton);
        QCOMPARE(recorder.Opened, QStringList{"https://example.org/a?b=1"});
    }

    // Hovering the title underlines it and lights the icon; leaving undoes both.
    void HoverUnderlinesTheTitle() {
        TNewsPanel panel;
        panel.RssCallback(nullptr, Items(1));
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(panel.LabelLink(), &enter);
        QVERIFY(panel.LabelLink()->font().underline());
        QTRY_COMPARE_WITH_TIMEOUT(panel.Icon()->Progress(), 1.0, 5000);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(panel.LabelLink(), &leave);
        QVERIFY(!panel.LabelLink()->font().underline());
        QTRY_COMPARE_WITH_TIMEOUT(panel.Icon()->Progress(), 0.0, 5000);
    }

    // Feed texts are plain text: markup in a title is shown, not run; the feed's layout
    // whitespace goes, and a huge title is cut.
    void TitlesAreShownAsShortPlainText() {
        TNewsPanel panel;
        panel.resize(427, TNewsPanel::PanelHeight);
        panel.show(); // the rotation runs while the panel is shown
        panel.RssCallback(nullptr, {{"d", "<img src=\"file:///x\"><b>x</b>", "", ""},
                                    {"d", "\n    New  maps\n  ", "", ""},
                                    {"d", std::string(1 << 20, 'w'), "", ""}});
        QCOMPARE(panel.LabelLink()->textFormat(), Qt::PlainText);
        QCOMPARE(panel.LabelDate()->textFormat(), Qt::PlainText);
        QCOMPARE(panel.LabelLink()->text(), QString("<img src=\"file:///x\"><b>x</b>"));
        EndFade(panel);
        panel.RssTimer();
        EndFade(panel);
        panel.RssTimer();
        QCOMPARE(panel.LabelLink()->text(), QString("New maps"));
        EndFade(panel);
        panel.RssTimer();
        EndFade(panel);
        panel.RssTimer();
        QVERIFY(panel.LabelLink()->text().size() <= 300);
    }

    // A title shows in the whole lines its place holds: a longer one is cut at a word
    // boundary with an ellipsis, never with a sliver of one line more; the whole title is
    // its tooltip and what it is read out as.
    void ALongTitleShowsWholeLinesOnly_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("cut");
        QTest::newRow("one line") << "Soarix 6.12 released" << false;
        QTest::newRow("two lines")
            << "Soarix 6.12 brings new airspace classes and a faster map view" << false;
        QTest::newRow("four lines")
            << "Soarix 6.12 brings new airspace classes, a faster map view, FLARM radar "
               "targets with climb rates, and vector maps of the Alps, the Pyrenees and "
               "Scandinavia for every Pelto model"
            << true;
        QTest::newRow("one long word") << QString(120, 'w') << true;
    }

    void ALongTitleShowsWholeLinesOnly() {
        QFETCH(QString, title);
        QFETCH(bool, cut);
        TNewsPanel panel;
        // As wide as the main window's left part.
        panel.resize(427, TNewsPanel::PanelHeight);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.RssCallback(nullptr, {{"Sat, 01 Jun 2024", title.toStdString(), "", ""}});
        QLabel* label = panel.LabelLink();
        const QString shown = label->text();
        const QStringList lines = shown.split('\n');
        const QFontMetrics metrics(label->font());
        const QRect room = label->contentsRect();
        QVERIFY2(lines.size() * metrics.lineSpacing() <= room.height(), qPrintable(shown));
        for (const QString& line : lines)
            QVERIFY2(metrics.horizontalAdvance(line) <= room.width(), qPrintable(line));
        QVERIFY(!label->wordWrap());
        QCOMPARE(label->accessibleName(), title);
        if (!cut) {
            QCOMPARE(lines.join(' '), title);
            QCOMPARE(label->toolTip(), QString());
            return;
        }
        QCOMPARE(lines.size(), room.height() / metrics.lineSpacing());
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QCOMPARE(label->toolTip(), title);
        // Cut where a word ends, unless a single word is longer than the line.
        const bool words = title.contains(' ');
        const QString kept = lines.join(words ? " " : "").chopped(1);
        QVERIFY2(title.startsWith(kept), qPrintable(kept));
        if (words)
            QVERIFY2(title.at(kept.size()) == ' ', qPrintable(kept));
    }

    // Start fetches the demo server's feed and shows its first item.
    void StartShowsTheDemoFeed() {
        pelto::gui::TQtDispatcher dispatcher;
        pelto::test::VendorServer server;
        server.UseAsVendor();
        TNewsPanel panel;
        panel.resize(320, TNewsPanel::PanelHeight);
        panel.show(); // the rotation runs while the panel is shown
        panel.Start();
        QTRY_COMPARE_WITH_TIMEOUT(panel.SelectedItem(), 0, 20000);
        QCOMPARE(panel.LabelLink()->text(), QString("Soarix 6.12 released"));
        QCOMPARE(panel.LabelDate()->text(), QString("Sat, 01 Jun 2024"));
        EndFade(panel);
        const char* shots = std::getenv("PELTO_SCREENSHOTS");
        if (shots)
            panel.grab().save(QString(shots) + "/news-panel.png");
    }

    // A panel that goes while its feed is on the way is never called: the worker
    // finishes its request and hands over, and nothing reaches the freed panel.
    void APanelGoneBeforeTheFeedIsNotTouched() {
        pelto::gui::TQtDispatcher dispatcher;
        pelto::test::VendorServer server;
        server.AddFault("/feed/", "stall_ms=300&times=1");
        server.UseAsVendor();
        auto* panel = new TNewsPanel;
        panel->Start();
        const std::shared_ptr<pelto::TRssRequest> request = panel->Request();
        QTRY_VERIFY_WITH_TIMEOUT(!server.Requests().empty(), 10000);
        delete panel;
        QTRY_VERIFY_WITH_TIMEOUT(request->Done(), 20000);
    }

  private:
    pelto::test::TempFolder FTemp;
};

QTEST_MAIN(NewsPanelTest)
#include "NewsPanel_qtest.moc"

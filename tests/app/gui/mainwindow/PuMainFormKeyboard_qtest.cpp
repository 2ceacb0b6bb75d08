// The main window with the keyboard alone and as a screen reader reads it.
#include "app/gui/mainwindow/PuMainForm.h"
#include "app/gui/mainwindow/SideDrawer.h"
#include "app/gui/mainwindow/TrayPresence.h"
#include "app/gui/shell/QtDispatcher.h"
#include "foundation/PeltoInfo.h"
#include "foundation/PeltoUpdateInfo.h"
#include "settings/PuSettings.h"
#include "settings/Translation.h"
#include "tests/app/gui/WindowTestSupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QCursor>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <stdexcept>

using namespace pelto;
using namespace pelto::gui;
using pelto::test::TestDevice;
using pelto::test::UrlCatcher;

namespace {

// What a screen reader hears as the control's name.
QString AccessibleName(QWidget* Widget) {
    // A widget without an accessible interface gives an empty name instead of a crash, so the
    // check in EveryControlHasItsName can fail with the widget's object name.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(Widget);
    return face ? face->text(QAccessible::Name) : QString();
}

} // namespace

// Drives a real TPuMainForm through key clicks, focus changes and synthetic events, and finds its
// parts by object name. The server lasts for the whole run, while the test run and the window are
// made anew for each test function and each data row. A test has to call Form() before it uses
// Control() or FForm. Many checks read the result straight after the call, so those changes must
// take effect at once; QTRY_COMPARE stands where focus or the drawer's width may lag.
class PuMainFormKeyboardTest : public QObject {
    Q_OBJECT

  private:
    // The order of these three matters: members are destroyed from the last to the first, so the
    // window goes first and the server last.
    std::unique_ptr<test::VendorServer> FServer;
    std::unique_ptr<test::WindowTestRun> FRun;
    std::unique_ptr<TPuMainForm> FForm;

    // Builds a fresh window and drops the one before it, so a pointer from an earlier Control()
    // call must not be kept across it. The window is made the active one because the focus checks
    // go through QApplication::focusWidget().
    TPuMainForm& Form() {
        TMainFormStart start;
        start.Arguments = QStringList{"PeltoUpdater"};
        start.TrayAvailable = true;
        FForm = std::make_unique<TPuMainForm>(start);
        QApplication::setActiveWindow(FForm.get());
        return *FForm;
    }
    // Finds a control by object name and type together: the right name on another type counts as
    // missing too. It throws instead of returning null because callers use the result without a
    // check.
    template <typename T = QWidget> T* Control(const char* Name) {
        T* control = FForm->findChild<T*>(Name);
        if (!control)
            throw std::logic_error(std::string("no control ") + Name);
        return control;
    }
    // "(none)" keeps a missing focus apart from a focused widget without an object name, which
    // gives an empty string.
    QString Focused() {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus->objectName() : QString("(none)");
    }
    // The focus's way along Tab from where it is until it comes back there.
    QStringList TabChain() {
        // Needs a focused widget to start from. With four stops the fourth Tab comes back to the
        // first, and the list holds four names; the focus then rests where it began, which
        // TabFollowsTheLayout relies on for its next steps.
        QStringList chain{Focused()};
        // The limit ends the walk if Tab never returns to the start, for instance when it circles
        // among other controls. The marker added after the loop then makes the comparison fail
        // with the whole path on show.
        for (int i = 0; i < 20; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (Focused() == chain.first())
                return chain;
            chain << Focused();
        }
        return chain << "(no way back)";
    }
    // Changes the language through the settings, unlike init(), which selects the translation
    // directly. The window already exists when tests call this, and they read the new texts right
    // after it returns, so the window has to follow the change before EndUpdate() is back.
    void SetLanguage(const char* Code) {
        AppSettings()->BeginUpdate();
        AppSettings()->SetString(SettingAppLanguage, Code, true);
        AppSettings()->EndUpdate();
    }

  private slots:
    // Qt Test calls this once, before the first init().
    void initTestCase() { FServer = test::WindowTestVendor(); }

    // Runs before every test function and every data row, so no row sees the window of another.
    void init() {
        FRun = std::make_unique<test::WindowTestRun>();
        // A test may leave German selected, as the "de" row of EveryControlHasItsName does; the
        // English texts expected elsewhere need a known start.
        AppTranslation().SelectLanguage("en");
        // The pointer rests away from the window: over the drawer it would open it.
        QCursor::setPos(QPoint(2000, 2000));
    }

    // Runs also after a failed check, which leaves the test function early. The window is closed
    // while the run it was opened under still exists. A TestDevice that a test holds as a local is
    // already gone by now, so the window outlives it.
    void cleanup() {
        FForm.reset();
        FRun.reset();
    }

    void EveryControlHasItsName_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("names"); // object name, then what is read out
        QTest::newRow("en") << "en"
                            << QStringList{"ProgressVersion",
                                           "Software version progress",
                                           "ProgressAirspace",
                                           "Airspace progress",
                                           "LabelProgressMaps",
                                           "Vector maps time left",
                                           "CornerButtonVersion",
                                           "Cancel software update",
                                           "CornerButtonAirspace",
                                           "Cancel airspace update",
                                           "CornerButtonMaps",
                                           "Cancel maps update",
                                           "ButtonVersion",
                                           "Update Pelto",
                                           "ImagePelto",
                                           "Pelto (/media/anna/PELTO/)",
                                           "SidePanel",
                                           "Menu",
                                           "SidePanelButtonImage",
                                           "Menu handle",
                                           "SidePanelIconImage",
                                           "Pelto Updater",
                                           "SideButtonSettings",
                                           "Settings",
                                           "ComboPelto",
                                           "Pelto shown",
                                           "PanelNewsImage",
                                           "News"};
        // Rows need not be equally long: this one leaves out SidePanelIconImage, and the test
        // takes whatever pairs it is given.
        QTest::newRow("de") << "de"
                            << QStringList{"ProgressVersion",
                                           "Fortschritt der Softwareversion",
                                           "ProgressAirspace",
                                           "Fortschritt des Luftraums",
                                           "LabelProgressMaps",
                                           "Restzeit der Vektorkarten",
                                           "CornerButtonVersion",
                                           "Softwareaktualisierung abbrechen",
                                           "CornerButtonAirspace",
                                           "Luftraumaktualisierung abbrechen",
                                           "CornerButtonMaps",
                                           "Kartenaktualisierung abbrechen",
                                           "ButtonVersion",
                                           "Pelto aktualisieren",
                                           "ImagePelto",
                                           "Pelto (/media/anna/PELTO/)",
                                           "SidePanel",
                                           "Menü",
                                           "SidePanelButtonImage",
                                           "Menügriff",
                                           "SideButtonSettings",
                                           "Einstellungen",
                                           "ComboPelto",
                                           "Angezeigtes Pelto",
                                           "PanelNewsImage",
                                           "Neuigkeiten"};
    }

    void EveryControlHasItsName() {
        QFETCH(QString, language);
        QFETCH(QStringList, names);
        TestDevice device("/media/anna/PELTO");
        // With both downloads in progress, the window has progress and Cancel controls to name as
        // well as its fixed ones.
        device.Offer(utVersion, {"a.map"}, usDownloading);
        device.Offer(utMaps, {"a.map"}, usDownloading);
        Form().DeviceConnected(nullptr, {device.Shared});
        // The language changes after the window is built and filled, so the "de" row shows that
        // names already given are translated again.
        SetLanguage(language.toUtf8().constData());
        // Walks the flat list in pairs: i = 0 compares entry 1 with the name of the control in
        // entry 0, then i = 2 goes on with entries 2 and 3. The bound i + 1 keeps an odd last
        // entry from being read as a pair.
        for (qsizetype i = 0; i + 1 < names.size(); i += 2)
            QCOMPARE(AccessibleName(Control(names[i].toUtf8().constData())), names[i + 1]);
        // No control on show goes without a name.
        for (QWidget* widget : FForm->findChildren<QWidget*>()) {
            // Plain containers may stay nameless; only buttons, progress bars, combo boxes and
            // labels are held to the rule. isVisibleTo() asks whether the widget would show along
            // with the window, so hidden controls are passed over whether or not the window itself
            // is on screen.
            const bool control = qobject_cast<QAbstractButton*>(widget) ||
                                 qobject_cast<QProgressBar*>(widget) ||
                                 qobject_cast<QComboBox*>(widget) || qobject_cast<QLabel*>(widget);
            if (control && widget->isVisibleTo(FForm.get()))
                QVERIFY2(!AccessibleName(widget).isEmpty(), qPrintable(widget->objectName()));
        }
    }

    // Without a feed the news panel's placeholders are not there to be read out, nor is
    // the panel reached by Tab.
    void TheFeedsPlaceholdersStayHidden() {
        Form();
        for (const char* name : {"PanelNewsLabelDate", "PanelNewsLabelLink"})
            QVERIFY2(!Control(name)->isVisibleTo(FForm.get()), name);
        QCOMPARE(Control("PanelNews")->focusPolicy(), Qt::NoFocus);
    }

    // The states travel as int, with -1 for a run in which no device is connected.
    void TheFocusAfterEachShow_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("airspace");
        QTest::addColumn<QString>("focus");
        QTest::newRow("no device") << -1 << -1 << "ButtonRepair";
        QTest::newRow("new version") << int(usAvailable) << int(usUpToDate) << "ButtonVersion";
        // The version's Cancel is disabled while it downloads: the airspace's button next.
        QTest::newRow("version downloading")
            << int(usDownloading) << int(usAvailable) << "ButtonAirspace";
        // The airspace's Cancel can take the focus here, in contrast to the version's Cancel in
        // the row above.
        QTest::newRow("airspace updating")
            << int(usUpToDate) << int(usUpdating) << "CornerButtonAirspace";
    }

    void TheFocusAfterEachShow() {
        QFETCH(int, version);
        QFETCH(int, airspace);
        QFETCH(QString, focus);
        TestDevice device("/media/anna/PELTO");
        // std::max turns the -1 of "no device" into 0 only to make the cast valid. That state
        // never reaches the window, because the device is not handed over in that row.
        device.Offer(utVersion, {"a.map"}, static_cast<TUpdateState>(std::max(version, 0)));
        device.Offer(utAirspace, {"a.map"}, static_cast<TUpdateState>(std::max(airspace, 0)));
        Form();
        if (version >= 0)
            FForm->DeviceConnected(nullptr, {device.Shared});
        // The second round shows that the focus is found again on every show and not just on the
        // first. Taking the activation away while the window is hidden makes each show start
        // without an active window.
        for (int show = 0; show < 2; ++show) {
            FForm->SendToTray();
            QVERIFY(!FForm->isVisible());
            QApplication::setActiveWindow(nullptr);
            FForm->ShowFromTray();
            QApplication::setActiveWindow(FForm.get());
            QTRY_COMPARE(Focused(), focus);
        }
    }

    void TabFollowsTheLayout() {
        TestDevice device("/media/anna/PELTO");
        // These states decide which button each part offers: an available update has its own
        // button on the way, a running download its Cancel. Hence ButtonVersion,
        // CornerButtonAirspace and ButtonMaps in the chain below.
        device.Offer(utVersion, {"a.map"}, usAvailable);
        device.Offer(utAirspace, {"a.map"}, usDownloading);
        device.Offer(utMaps, {"a.map"}, usAvailable);
        Form().DeviceConnected(nullptr, {device.Shared});
        FForm->ShowFromTray();
        QTRY_COMPARE(Focused(), "ButtonVersion");
        // The drawer is closed: its buttons are not on the way.
        QCOMPARE(TabChain(), (QStringList{"ButtonVersion", "CornerButtonAirspace", "ButtonMaps",
                                          "LabelWhatsNew"}));

        // F10 opens the drawer, with the focus on its first button; Tab goes through its
        // buttons and on to the window's, and the drawer closes behind it.
        auto* drawer = Control<TSideDrawer>("SidePanel");
        QTest::keyClick(FForm.get(), Qt::Key_F10);
        QVERIFY(drawer->IsOpen());
        QStringList steps{Focused()};
        // Seven Tabs give eight names with the starting one: three in the drawer, four in the
        // window, then ButtonVersion again. That last step shows that the drawer's buttons drop
        // out of the round once the focus has left them.
        for (int i = 0; i < 7; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            steps << Focused();
        }
        QCOMPARE(steps, (QStringList{"SideButtonSettings", "SideButtonTroubleshooting",
                                     "SideButtonAbout", "ButtonVersion", "CornerButtonAirspace",
                                     "ButtonMaps", "LabelWhatsNew", "ButtonVersion"}));
        QVERIFY(!drawer->IsOpen());

        // F10 again closes it, at once after opening too.
        QTest::keyClick(FForm.get(), Qt::Key_F10);
        QCOMPARE(Focused(), "SideButtonSettings");
        // Sent without waiting for the drawer to reach its full width, so closing has to work in
        // the middle of opening. IsOpen() turns false at once, while PanelWidth() needs time to
        // get back to its minimum.
        QTest::keyClick(FForm.get(), Qt::Key_F10);
        QVERIFY(!drawer->IsOpen());
        QCOMPARE(Focused(), "ButtonVersion");
        QTRY_COMPARE(drawer->PanelWidth(), drawer->WidthMin());
        // Four stops as before the drawer was first opened: its three buttons are out of the round
        // again.
        QCOMPARE(TabChain().size(), 4);

        // The menu key opens it as well; the focus leaving the drawer closes it.
        QTest::keyClick(FForm.get(), Qt::Key_Menu);
        QTRY_COMPARE(drawer->PanelWidth(), drawer->WidthMax());
        QCOMPARE(Focused(), "SideButtonSettings");
        // Moves the focus without any key, so the drawer has to watch the focus itself and not
        // just the Tab key.
        Control("ButtonMaps")->setFocus();
        QVERIFY(!drawer->IsOpen());
    }

    // The pointer leaving the drawer closes it under the focus: the focus goes to the window's
    // first control instead of staying on a button out of sight.
    void TheFocusLeavesAClosingDrawer() {
        TestDevice device("/media/anna/PELTO");
        device.Offer(utVersion, {"a.map"}, usAvailable);
        Form().DeviceConnected(nullptr, {device.Shared});
        FForm->ShowFromTray();
        QTRY_COMPARE(Focused(), "ButtonVersion");
        auto* drawer = Control<TSideDrawer>("SidePanel");
        QTest::keyClick(FForm.get(), Qt::Key_F10);
        // Waits for the full width, so that the collapse below starts from a fully open drawer.
        QTRY_COMPARE(drawer->PanelWidth(), drawer->WidthMax());
        QCOMPARE(Focused(), "SideButtonSettings");
        // The point lies ten pixels from the window's right edge, away from the drawer. The focus
        // must have moved by the time the call returns, since the checks below do not wait.
        drawer->Collapse(QPoint(FForm->width() - 10, FForm->height() / 2));
        QVERIFY(!drawer->IsOpen());
        QCOMPARE(Focused(), "ButtonVersion");
    }

    // A dialog opened from the drawer takes the pointer's leave while the pointer is still
    // over the drawer. Once it is closed with the pointer elsewhere, the drawer closes; with
    // the pointer still over it, or opened with the keys, it stays open.
    void TheDrawerClosesAfterItsDialog_data() {
        // pointerLeaves says where the pointer is when the dialog closes, closes whether the
        // drawer then shuts. In the last row the pointer is away the whole time, yet the drawer
        // stays because the keys opened it.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("byKeys");
        QTest::addColumn<bool>("pointerLeaves");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Settings") << "SideButtonSettings"
                                  << "TSettingForm" << false << true << true;
        QTest::newRow("Help") << "SideButtonTroubleshooting"
                              << "TCrashSubmitForm" << false << true << true;
        QTest::newRow("About") << "SideButtonAbout"
                               << "TAboutForm" << false << true << true;
        QTest::newRow("pointer stays") << "SideButtonAbout"
                                       << "TAboutForm" << false << false << false;
        QTest::newRow("opened with F10") << "SideButtonSettings"
                                         << "TSettingForm" << true << true << false;
    }

    void TheDrawerClosesAfterItsDialog() {
        QFETCH(QString, button);
        QFETCH(QString, dialog);
        QFETCH(bool, byKeys);
        QFETCH(bool, pointerLeaves);
        QFETCH(bool, closes);
        Form().ShowFromTray();
        QVERIFY(QTest::qWaitForWindowExposed(FForm.get()));
        auto* drawer = Control<TSideDrawer>("SidePanel");
        // Both points are taken after the window is exposed, because global positions depend on
        // where the window ended up on the screen.
        const QPoint overDrawer = FForm->mapToGlobal(QPoint(60, 240));
        const QPoint elsewhere = FForm->mapToGlobal(QPoint(550, 300));
        // The pointer is placed before the drawer opens, so that its real position agrees with the
        // way of opening being tried.
        QCursor::setPos(byKeys ? elsewhere : overDrawer);
        if (byKeys)
            QTest::keyClick(FForm.get(), Qt::Key_F10);
        else
            drawer->Expand();
        QTRY_COMPARE(drawer->PanelWidth(), drawer->WidthMax());
        QString opened;
        // The click below does not return while the dialog runs its own loop, so the answer is
        // queued beforehand and carried out inside that loop. Without a modal dialog, opened stays
        // empty and the class name check fails.
        QTimer::singleShot(0, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            opened = modal ? modal->metaObject()->className() : QString();
            // The pointer moves before the dialog is rejected: the drawer must find it at its new
            // place when the dialog ends.
            QCursor::setPos(pointerLeaves ? elsewhere : overDrawer);
            if (auto* shown = qobject_cast<QDialog*>(modal))
                shown->reject();
        });
        Control<QPushButton>(button.toUtf8().constData())->click();
        // className() includes the namespace, so the "About" row expects "pelto::gui::TAboutForm".
        QCOMPARE(opened, "pelto::gui::" + dialog);
        // A drawer that closes can be polled until it reaches its smallest width. One that stays
        // open cannot: it is at full width already, and a polling check would pass before a wrong
        // closing had begun. That case waits first and looks afterwards.
        if (closes) {
            QTRY_COMPARE(drawer->PanelWidth(), drawer->WidthMin());
        } else {
            QTest::qWait(500); // longer than the drawer takes to close
            QCOMPARE(drawer->PanelWidth(), drawer->WidthMax());
        }
    }

    void WhatsNewOpensWithEnterOrSpace_data() {
        QTest::addColumn<int>("key");
        // Qt calls the main Enter key Key_Return; Key_Enter is the one on the keypad.
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }

    void WhatsNewOpensWithEnterOrSpace() {
        QFETCH(int, key);
        UrlCatcher catcher;
        // Sends http links to the catcher instead of the desktop's browser. A link with another
        // scheme would not arrive there, and the count below would be 0.
        QDesktopServices::setUrlHandler("http", &catcher, "Open");
        TestDevice device("/media/anna/PELTO");
        device.Offer(utVersion, {"a.map"}, usAvailable);
        Form().DeviceConnected(nullptr, {device.Shared});
        Control("LabelWhatsNew")->setFocus();
        QTRY_COMPARE(Focused(), "LabelWhatsNew");
        QTest::keyClick(Control("LabelWhatsNew"), static_cast<Qt::Key>(key));
        // The handler is removed before the count is checked, because a failed check leaves the
        // function at once and would skip it.
        QDesktopServices::unsetUrlHandler("http");
        // Exactly one: a key handled both on press and on release would open the page twice.
        QCOMPARE(catcher.Urls.size(), 1);
    }

    // "What's new?" is underlined under the pointer alone: not for the keyboard's focus,
    // and not when it shows again after the pointer left it while it was hidden.
    void TheLinkIsUnderlinedUnderThePointerOnly() {
        TestDevice device("/media/anna/PELTO");
        device.Offer(utVersion, {"a.map"}, usAvailable);
        Form().DeviceConnected(nullptr, {device.Shared});
        auto* link = Control<QLabel>("LabelWhatsNew");
        link->setFocus();
        QTRY_COMPARE(Focused(), "LabelWhatsNew");
        QVERIFY(!link->font().underline());
        // The enter and leave events are sent by hand, so the result does not depend on where the
        // real pointer is.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), link->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(link, &enter);
        QVERIFY(link->font().underline());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(link, &leave);
        QVERIFY(!link->font().underline());
        // The pointer's leave takes away the underline but not the keyboard focus.
        QVERIFY(link->hasFocus());

        // Second part: the link is underlined, then hidden by taking the update away, and gets its
        // leave event while hidden. Offered again, it must come back plain. The device's fields
        // are changed directly, so ChangedEvent() is needed each time to tell the window.
        QCoreApplication::sendEvent(link, &enter);
        device.Dev.UpdProgress[utVersion].State = usRebootNeeded;
        device.Dev.Update[utVersion].reset();
        device.Dev.ChangedEvent();
        QVERIFY(!link->isVisible());
        QCoreApplication::sendEvent(link, &leave);
        device.Offer(utVersion, {"a.map"}, usAvailable);
        device.Dev.ChangedEvent();
        QVERIFY(link->isVisible());
        QVERIFY(!link->font().underline());
    }

    // The tray's hint names what is connected, in the language in effect.
    void TheTrayHintFollowsDevicesAndLanguage() {
        TestDevice first("/media/anna/PELTO");
        TestDevice second("/media/anna/PELTO2");
        Form();
        QCOMPARE(FForm->Tray().Hint(), "No Pelto connected");
        // Both devices arrive in one call, and the hint lists them in that order, separated by a
        // comma.
        FForm->DeviceConnected(nullptr, {first.Shared, second.Shared});
        QCOMPARE(FForm->Tray().Hint(),
                 "Pelto connected: Pelto (/media/anna/PELTO/), Pelto (/media/anna/PELTO2/)");
        // No device event follows, so the change of language alone has to rebuild the hint. The
        // same is tried below with nothing connected.
        SetLanguage("de");
        QCOMPARE(FForm->Tray().Hint(),
                 "Pelto verbunden: Pelto (/media/anna/PELTO/), Pelto (/media/anna/PELTO2/)");
        // Disconnecting one device takes out just its own entry; only when the last one goes does
        // the text for no device return, still in German.
        FForm->DeviceDisconnected(nullptr, {first.Shared});
        QCOMPARE(FForm->Tray().Hint(), "Pelto verbunden: Pelto (/media/anna/PELTO2/)");
        FForm->DeviceDisconnected(nullptr, {second.Shared});
        QCOMPARE(FForm->Tray().Hint(), "Kein Pelto verbunden");
        SetLanguage("en");
        QCOMPARE(FForm->Tray().Hint(), "No Pelto connected");
    }

    // Shown again while on show (a finished download brings it up), the window stays the same
    // native window: a recreated one is no longer the active one, and the keys go nowhere.
    void ShowingAgainKeepsTheActiveWindow() {
        Form().ShowFromTray();
        // A widget that gets a new native window gets a new winId() too, so equal ids before and
        // after show that the window was kept.
        const WId shown = FForm->winId();
        FForm->ShowFromTray();
        QCOMPARE(FForm->winId(), shown);
        // Changing a widget's window flags can make Qt recreate its native window, so the type is
        // checked along with the id.
        QCOMPARE(FForm->windowType(), Qt::Window);
        QCOMPARE(QApplication::activeWindow(), FForm.get());
    }

    void TheWindowComesBackWhereItWasLeft() {
        Form();
        FForm->move(123, 77);
        // The position is read back instead of taken as (123, 77), since the window system may
        // place the window a little differently.
        const QPoint left = FForm->pos();
        // The place has to be remembered here, on the way to the tray: by the time the window is
        // shown again, the move to (0, 0) has overwritten the widget's own position.
        FForm->SendToTray();
        // What a window manager may do to a hidden window.
        FForm->move(0, 0);
        FForm->ShowFromTray();
        QCOMPARE(FForm->pos(), left);
    }
};

// Provides main(), which creates the QApplication and runs the private slots as tests. The moc
// output is included after it because a class with Q_OBJECT in a .cpp file needs its generated
// code in the same file.
QTEST_MAIN(PuMainFormKeyboardTest)
#include "PuMainFormKeyboard_qtest.moc"

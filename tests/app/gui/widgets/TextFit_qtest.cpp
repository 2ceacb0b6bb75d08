// In every language of the table, every text of the windows fits its place: laid out on the
// offscreen platform and measured, wrapped height included. Only what is elided may be
// cut, and then its tooltip and accessible name hold the whole text.
#include "app/gui/crash/CrashDialog.h"
#include "app/gui/mainwindow/PuMainForm.h"
#include "app/gui/repair/RepForm.h"
#include "app/gui/report/ProblemReportForm.h"
#include "app/gui/settings/SettingForm.h"
#include "app/gui/shell/QtDispatcher.h"
#include "app/gui/widgets/TextFit.h"
#include "foundation/PeltoInfo.h"
#include "foundation/PeltoUpdateInfo.h"
#include "settings/LanguageManager.h"
#include "settings/PuSettings.h"
#include "settings/Translation.h"
#include "tests/app/gui/WindowTestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

using namespace pelto;
using namespace pelto::gui;

namespace {

const QStringList Languages = {"en", "sl_SI", "de", "it", "fr", "es", "nl", "cz", "pl", "hu",
                               "po", "gr",    "dk", "se", "fi", "no", "hr", "bg", "ro", "ru"};

// The row states a device goes through, each with what it shows.
const TUpdateState States[] = {usNone,        usUpToDate, usReady,    usRebootNeeded,
                               usDownloading, usUpdating, usAvailable};

// The text a control shows and the rectangle its letters take, in its parent; none for
// rich text and for controls without text.
struct TShownText {
    QString Text;
    QRect Ink;
    QSize Needed;
};

std::optional<TShownText> ShownText(const QWidget* Control) {
    TShownText shown;
    bool wrap = false;
    int alignment = Qt::AlignLeft | Qt::AlignVCenter;
    const bool button = qobject_cast<const QAbstractButton*>(Control) != nullptr;
    if (const auto* label = qobject_cast<const QLabel*>(Control)) {
        if (label->textFormat() == Qt::RichText || Qt::mightBeRichText(label->text()))
            return std::nullopt;
        shown.Text = label->text();
        wrap = label->wordWrap();
        alignment = static_cast<int>(label->alignment());
    } else if (button) {
        shown.Text = static_cast<const QAbstractButton*>(Control)->text();
    } else if (const auto* combo = qobject_cast<const QComboBox*>(Control)) {
        shown.Text = combo->currentText();
    }
    if (shown.Text.isEmpty())
        return std::nullopt;
    const QRect place = TextPlace(Control);
    const QFontMetrics metrics(Control->font());
    if (wrap) {
        shown.Needed = metrics
                           .boundingRect(QRect(0, 0, place.width(), 100000),
                                         alignment | Qt::TextWordWrap, shown.Text)
                           .size();
    } else {
        const QStringList lines = shown.Text.split('\n');
        for (const QString& line : lines)
            shown.Needed.setWidth(std::max(shown.Needed.width(), metrics.horizontalAdvance(line)));
        shown.Needed.setHeight(static_cast<int>(lines.size()) * metrics.lineSpacing());
    }
    shown.Ink = button ? Control->rect()
                       : QStyle::alignedRect(Qt::LeftToRight, Qt::Alignment(alignment),
                                             shown.Needed.boundedTo(place.size()), place);
    shown.Ink.translate(Control->pos());
    return shown;
}

// What is wrong with how Control shows its text; empty when nothing is.
QString Misfit(const QWidget* Control) {
    const std::optional<TShownText> shown = ShownText(Control);
    if (!shown)
        return {};
    const QRect place = TextPlace(Control);
    const QString whole = WholeText(Control);
    const bool combo = qobject_cast<const QComboBox*>(Control) != nullptr;
    // One line may stand in a place lower than its font; more lines must have room.
    const bool oneLine = shown->Needed.height() <= QFontMetrics(Control->font()).lineSpacing();
    if (shown->Needed.width() > place.width() ||
        (!oneLine && shown->Needed.height() > place.height())) {
        if (!combo || Control->toolTip() != shown->Text)
            return QString("\"%1\" needs %2x%3, has %4x%5")
                .arg(shown->Text)
                .arg(shown->Needed.width())
                .arg(shown->Needed.height())
                .arg(place.width())
                .arg(place.height());
    }
    if (!combo && shown->Text != whole &&
        (Control->toolTip() != whole || Control->accessibleName() != whole))
        return QString("\"%1\" elided without its whole text \"%2\"").arg(shown->Text, whole);
    // Elided on one line only when even the smallest size would not do.
    if (!combo && shown->Text != whole && !shown->Text.contains('\n') &&
        QFontMetrics(Control->font()).horizontalAdvance(whole) <= place.width())
        return QString("\"%1\" elided, but \"%2\" fits").arg(shown->Text, whole);
    return {};
}

// Every shown text of Root that does not fit, or runs into another's, named by control.
QStringList Misfits(QWidget* Root, const QString& Where) {
    QStringList found;
    std::vector<std::pair<QWidget*, QRect>> inks;
    for (QWidget* control : Root->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(Root))
            continue;
        const QString misfit = Misfit(control);
        if (!misfit.isEmpty())
            found << Where + " " + control->objectName() + ": " + misfit;
        if (const std::optional<TShownText> shown = ShownText(control)) {
            inks.emplace_back(control, shown->Ink);
            // Allowed, but a shorter translation reads better: the translators' list.
            if (!qobject_cast<QComboBox*>(control) && shown->Text != WholeText(control))
                qInfo().noquote() << "elided:" << Where << control->objectName() << shown->Text;
        }
    }
    for (size_t i = 0; i < inks.size(); ++i)
        for (size_t j = i + 1; j < inks.size(); ++j)
            if (inks[i].first->parentWidget() == inks[j].first->parentWidget() &&
                inks[i].second.intersects(inks[j].second))
                found << Where + " " + inks[i].first->objectName() + " runs into " +
                             inks[j].first->objectName();
    return found;
}

// Texts of one kind in a window, which share one size.
const std::vector<QStringList> MainGroups = {
    {"LabelVersionName", "LabelAirspaceName", "LabelMapsName"},
    {"LabelVersionStatus", "LabelAirspaceStatus", "LabelMapsStatus"},
    {"ButtonVersion", "ButtonAirspace", "ButtonMaps", "ButtonRepair"},
    {"CornerButtonVersion", "CornerButtonAirspace", "CornerButtonMaps"},
    {"SideButtonSettings", "SideButtonTroubleshooting", "SideButtonAbout", "SideButtonExit"}};
const std::vector<QStringList> SettingsGroups = {{"Label1", "Label2"},
                                                 {"ComboLanguage", "ComboAutoUpdateApp"},
                                                 {"ButtonDefaults", "ButtonOK", "ButtonCancel"}};

// The groups of Root whose members differ in size.
QStringList Uneven(QWidget* Root, const std::vector<QStringList>& Groups, const QString& Where) {
    QStringList found;
    for (const QStringList& group : Groups) {
        QStringList sizes;
        for (const QString& name : group)
            if (const QWidget* member = Root->findChild<QWidget*>(name))
                sizes << QString("%1 %2").arg(name).arg(member->font().pointSizeF());
        QStringList points = sizes;
        for (QString& point : points)
            point = point.section(' ', 1);
        points.removeDuplicates();
        if (points.size() > 1)
            found << Where + " uneven: " + sizes.join(", ");
    }
    return found;
}

// English is the design: every text as it was laid out, none shrunk, wrapped or elided.
QStringList Redesigned(QWidget* Root) {
    QStringList found;
    for (QWidget* control : Root->findChildren<QWidget*>()) {
        const std::optional<TShownText> shown = ShownText(control);
        if (!shown || !control->isVisibleTo(Root) || !control->property("FitDesignFont").isValid())
            continue;
        if (control->font() != DesignedFont(control) || shown->Text != WholeText(control))
            found << control->objectName() + " changed: " + shown->Text;
        if (const auto* label = qobject_cast<const QLabel*>(control);
            label && label->wordWrap() != label->property("FitDesignWrap").toBool())
            found << control->objectName() + " wraps: " + shown->Text;
    }
    return found;
}

} // namespace

class TextFitTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<test::VendorServer> FServer;
    std::unique_ptr<test::WindowTestRun> FRun;

  private slots:
    void initTestCase() { FServer = test::WindowTestVendor(); }

    void init() { FRun = std::make_unique<test::WindowTestRun>(); }

    void cleanup() {
        ::unsetenv("LANGUAGE");
        AppTranslation().SelectLanguage("en");
        FRun.reset();
    }

    void EveryTextFitsInEveryLanguage_data() {
        QTest::addColumn<QString>("language");
        for (const QString& language : Languages)
            QTest::newRow(language.toUtf8()) << language;
    }

    void EveryTextFitsInEveryLanguage() {
        QFETCH(QString, language);
        // The language from the start, as the system's, and the window shown as at a start.
        // The system's "se" is Northern Sami; Swedish is "sv".
        ::setenv("LANGUAGE", language == "se" ? "sv" : language.toUtf8().constData(), 1);
        TMainFormStart start;
        start.Arguments = {"PeltoUpdater"};
        TPuMainForm form(start);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(QString::fromStdString(AppTranslation().CurrentLanguage()), language);

        QStringList misfits = Misfits(&form, "no device");
        const auto shared = std::make_shared<TPeltoInfo>();
        TPeltoInfo& device = *shared;
        device.DriveLetter = "/media/pilot/PELTO";
        device.SoftwareType = otRegular;
        device.SoftwareVersion = 5.12;
        for (TUpdateType type : {utVersion, utAirspace, utMaps}) {
            auto record = std::make_shared<TPeltoUpdateInfo>();
            record->UpdateType = type;
            record->UpdateVersion = 5.13;
            record->UpdateFiles = {"Europe_Alps_and_surroundings_vector.map", "b.map"};
            device.AttachUpdate(type, record);
        }
        form.DeviceConnected(nullptr, {shared});
        form.findChild<QWidget*>("ButtonAppUpdate")->show();
        for (TUpdateState state : States) {
            for (auto& progress : device.UpdProgress) {
                progress.State = state;
                progress.PercentDone = 100;
                progress.FileIndex = 0;
            }
            device.ChangedEvent();
            misfits << Misfits(&form, QString("state %1").arg(state));
            misfits << Uneven(&form, MainGroups, QString("state %1").arg(state));
            // A long map file name is elided in English too.
            if (language == "en" && state != usDownloading && state != usUpdating)
                misfits << Redesigned(&form);
            if (state == usAvailable)
                test::SaveScreenshot(form, qPrintable("fit-main-" + language));
            // The version is shown whole whatever else has to give way.
            QVERIFY2(form.findChild<QLabel*>("LabelVersionName")->text().endsWith(" 5.12"),
                     qPrintable(form.findChild<QLabel*>("LabelVersionName")->text()));
        }

        TSettingForm settings(&form);
        settings.show();
        QVERIFY(QTest::qWaitForWindowExposed(&settings));
        misfits << Misfits(&settings, "settings");
        misfits << Uneven(&settings, SettingsGroups, "settings");
        test::SaveScreenshot(settings, qPrintable("fit-settings-" + language));
        for (int i = 0; i < 2; ++i) {
            settings.findChild<QComboBox*>("ComboAutoUpdateApp")->setCurrentIndex(i);
            misfits << Misfits(&settings, "settings");
        }

        TCrashSubmitForm report(&form);
        report.show();
        QVERIFY(QTest::qWaitForWindowExposed(&report));
        misfits << Misfits(&report, "problem report");
        test::SaveScreenshot(report, qPrintable("fit-report-" + language));

        TRepForm repair(&form);
        repair.show();
        QVERIFY(QTest::qWaitForWindowExposed(&repair));
        misfits << Misfits(&repair, "repair");

        TCrashDialog crash("Access violation at address 0", true, &form);
        crash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&crash));
        misfits << Misfits(&crash, "crash");

        form.DeviceDisconnected(nullptr, {shared});
        QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join('\n')));
    }

    // What fits stays as designed; what does not first wraps, then shrinks, then is elided
    // with its whole text at hand, a trailing number whole.
    void WrapsShrinksThenElides() {
        QWidget parent;
        parent.resize(300, 200);
        auto* label = new QLabel(&parent);
        QFont font = label->font();
        font.setPixelSize(12);
        label->setFont(font);

        label->setGeometry(0, 0, 120, 15);
        label->setText("Short");
        FitText(label);
        QCOMPARE(label->font().pixelSize(), 12);
        QVERIFY(!label->wordWrap());
        QCOMPARE(label->toolTip(), QString());

        label->setGeometry(0, 0, 120, 60);
        label->setText("Several words that need a second line");
        FitText(label);
        QCOMPARE(label->font().pixelSize(), 12);
        QVERIFY(label->wordWrap());
        QCOMPARE(Misfit(label), QString());

        label->setGeometry(0, 0, 100, 15);
        label->setAccessibleName("Software row");
        label->setText("Različica programske opreme 5.12");
        FitText(label);
        QCOMPARE(label->font().pixelSize(), 10);
        QVERIFY2(label->text().endsWith("… 5.12"), qPrintable(label->text()));
        QCOMPARE(Misfit(label), QString());
        QCOMPARE(label->toolTip(), QString("Različica programske opreme 5.12"));
        QCOMPARE(label->accessibleName(), QString("Različica programske opreme 5.12"));
        QCOMPARE(WholeText(label), QString("Različica programske opreme 5.12"));

        // A text that fits again gets its design back, and its own name.
        label->setText("Short");
        FitText(label);
        QCOMPARE(label->font().pixelSize(), 12);
        QCOMPARE(label->toolTip(), QString());
        QCOMPARE(label->accessibleName(), QString("Software row"));
        QCOMPARE(label->text(), QString("Short"));

        // A parent sized after its controls were fitted gives them their room.
        parent.show();
        parent.resize(50, 200);
        label->setText("Several words");
        FitText(label);
        QVERIFY(label->text() != "Several words");
        parent.resize(300, 200);
        QCOMPARE(label->text(), QString("Several words"));
        QCOMPARE(label->font().pixelSize(), 12);

        auto* button = new QPushButton(&parent);
        button->setGeometry(0, 100, 45, 20);
        button->setText("Abbrechen und schließen");
        FitText(button);
        QVERIFY(button->text().endsWith(QChar(0x2026)));
        QCOMPARE(button->toolTip(), QString("Abbrechen und schließen"));
        QCOMPARE(WholeText(button), QString("Abbrechen und schließen"));
        QCOMPARE(Misfit(button), QString());
    }

    // A control hidden on purpose keeps its text as set until it shows, then fits as any
    // other; one of a group is fitted with its group at once, shown or not.
    void HiddenControlsFitAsTheyShow_data() {
        QTest::addColumn<bool>("grouped");
        QTest::newRow("alone") << false;
        QTest::newRow("in a group") << true;
    }
    void HiddenControlsFitAsTheyShow() {
        QFETCH(bool, grouped);
        const QString whole = "Abbrechen und schließen";
        QWidget parent;
        parent.resize(300, 200);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        auto* label = new QLabel(whole, &parent);
        label->setGeometry(0, 0, 40, 15);
        auto* button = new QPushButton(whole, &parent);
        button->setGeometry(0, 100, 45, 20);
        auto* partner = new QPushButton("OK", &parent);
        partner->setGeometry(100, 100, 45, 20);
        if (grouped)
            FitAsGroup("Hidden", {button, partner});
        label->hide();
        button->hide();
        FitText(label);
        FitText(button);
        for (QWidget* control : std::initializer_list<QWidget*>{label, button}) {
            const bool fitted = grouped && control == button;
            QCOMPARE(WholeText(control), whole);
            QCOMPARE(control->toolTip(), fitted ? whole : QString());
            control->show();
            QCOMPARE(control->toolTip(), whole);
            QCOMPARE(WholeText(control), whole);
            QCOMPARE(Misfit(control), QString());
        }
        QVERIFY(label->text().endsWith(QChar(0x2026)));
        QVERIFY(button->text().endsWith(QChar(0x2026)));
    }
};

QTEST_MAIN(TextFitTest)
#include "TextFit_qtest.moc"

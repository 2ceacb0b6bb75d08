#include "app/gui/settings/AboutForm.h"

#include "foundation/AppVersion.h"
#include "foundation/Format.h"
#include "foundation/SmallFile.h"
#include "foundation/Translate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QSvgRenderer>

namespace pelto::gui {
namespace {

constexpr char LicenceFileName[] = "license_pu.txt";
// Far more than any licence; a larger file is not ours.
constexpr std::size_t MaxLicenceSize = std::size_t{1024} * 1024;

// "version" as the version line starts it: the first letter a capital.
std::string Capitalised(std::string Word) {
    // Only a to z is changed, by arithmetic on the character, so the result does not depend on the
    // locale; an empty word stays empty.
    if (!Word.empty() && Word[0] >= 'a' && Word[0] <= 'z')
        Word[0] = static_cast<char>(Word[0] - 'a' + 'A');
    return Word;
}

// Draws the SVG at the screen's real resolution: a 97 x 89 place at ratio 2 gets a pixmap of 194 x
// 178 pixels. Parent owns the returned label.
QLabel* AddPicture(QWidget* Parent, const char* Name, const QString& Resource, QRect Place) {
    auto* label = new QLabel(Parent);
    label->setObjectName(Name);
    label->setGeometry(Place);
    const qreal ratio = Parent->devicePixelRatioF();
    QPixmap pixmap(Place.size() * ratio);
    // A new QPixmap has undefined content, so it is cleared before the picture is drawn over it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QSvgRenderer renderer(Resource);
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    renderer.render(&painter);
    painter.end();
    // Set only after painting, so that the renderer fills the full pixel size; from here on the
    // label shows the pixmap at the size of Place.
    pixmap.setDevicePixelRatio(ratio);
    label->setPixmap(pixmap);
    return label;
}

// A line that starts a list item or is indented keeps its own line.
bool StartsOwnLine(const QString& Line) {
    static const QRegularExpression item(R"(^(\s|[-*\x{2022}]\s|[0-9]+[.)]\s))");
    return item.match(Line).hasMatch();
}

// The file's lines are broken for a wide terminal; the text box wraps by itself. The lines
// of each paragraph become one, so that they fill the box evenly; blank lines, list items
// and indented lines stay as they are.
QString ReflowParagraphs(const QString& Text) {
    const QStringList lines = Text.split('\n');
    QStringList flowed;
    bool joinable = false;
    for (const QString& line : lines) {
        const bool blank = line.trimmed().isEmpty();
        if (joinable && !blank && !StartsOwnLine(line)) {
            QString& last = flowed.back();
            while (last.endsWith(' '))
                last.chop(1);
            last += ' ' + line.trimmed();
        } else {
            flowed << (blank ? QString() : line);
        }
        joinable = !blank;
    }
    return flowed.join('\n');
}

} // namespace

QString ReadLicenceText(const QString& Folder) {
    std::string text;
    if (ReadSmallFile((Folder + "/" + LicenceFileName).toStdString(), MaxLicenceSize, text) !=
        sfRead)
        return {};
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
        .replace("\r\n", "\n");
}

TAboutForm::TAboutForm(QWidget* Parent) : QDialog(Parent) {
    setWindowTitle("About");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(433, 317);

    auto* panel = new QWidget(this);
    panel->setObjectName("PanelMain");
    panel->setGeometry(rect());
    panel->setAutoFillBackground(true);
    panel->setBackgroundRole(QPalette::Base);

    QLabel* icon = AddPicture(panel, "ImageIcon", ":/pictures/PeltoUpdater.svg", {16, 16, 97, 89});
    QLabel* title = AddPicture(panel, "ImageTitle", ":/about/Title.svg", {128, 32, 217, 55});
    // A click on the title is no click on the panel below it.
    title->setAttribute(Qt::WA_NoMousePropagation);

    auto* version = new QLabel(
        QString::fromStdString(Format("%s %s (%d.%d.%d)", Capitalised("version"), AppVersionText,
                                      AppBuildYear, AppBuildMonth, AppBuildDay)),
        panel);
    version->setObjectName("LabelSoftwareVersion");
    version->move(128, 88);
    version->adjustSize();

    auto* memo = new QPlainTextEdit(panel);
    memo->setObjectName("Memo1");
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    memo->setGeometry(15, 120, 403, 160);
    memo->setStyleSheet("QPlainTextEdit { padding-left: 15px; padding-right: 15px; }");
    memo->setPlainText(ReflowParagraphs(ReadLicenceText(QCoreApplication::applicationDirPath())));
    memo->setAccessibleName(QString::fromStdString(Tr("Licence")));
    memo->setTabChangesFocus(true);
    memo->setFocus(Qt::OtherFocusReason);

    auto* copyright = new QLabel(
        QString::fromUtf8("Pelto Updater \u00a9 2014 Halvane. All rights reserved."), panel);
    copyright->setObjectName("LabelCopyright");
    copyright->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    copyright->adjustSize();
    copyright->move(336 - copyright->width(), 292);
    QLabel* logo = AddPicture(panel, "ImageHalvane", ":/about/HalvaneLogo.svg", {344, 289, 73, 21});
    icon->setAccessibleName(QString::fromStdString(Tr("Pelto Updater")));
    title->setAccessibleName(QString::fromStdString(Tr("Pelto Updater")));
    logo->setAccessibleName("Halvane");

    for (QWidget* closing :
         {static_cast<QWidget*>(panel), static_cast<QWidget*>(icon), static_cast<QWidget*>(version),
          static_cast<QWidget*>(copyright), static_cast<QWidget*>(logo)})
        closing->installEventFilter(this);

    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

bool TAboutForm::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
        // The type is tested before the cast, which is valid for mouse events only. Returning true
        // ends the handling of this click, so it does not travel on to the panel and close a
        // second time.
        reject();
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

} // namespace pelto::gui

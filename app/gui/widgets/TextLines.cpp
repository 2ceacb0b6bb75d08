/*
 * Works out how a text fits a rectangle, by measuring alone: no widget is touched and nothing is
 * kept between calls but a constant pattern. FitSizes gives candidate fonts from the largest down,
 * which FitsOneLine and FitsWrapped can test one by one. ElideLines is the way out when none fits:
 * it breaks the text with WrappedLines and passes what is left over to ElideLine.
 */
#include "app/gui/widgets/TextLines.h"

#include <QFontMetrics>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

namespace pelto::gui {
namespace {

constexpr double SmallestShare = 0.8;

} // namespace

std::vector<QFont> FitSizes(const QFont& Design) {
    std::vector<QFont> fonts{Design};
    QFont font = Design;
    if (Design.pointSizeF() > 0) {
        const double smallest = Design.pointSizeF() * SmallestShare;
        // The 1e-6 keeps the last step when rounding puts the limit a hair above it: 10 pt gives
        // 10, 9.5, 9, 8.5 and 8.
        for (double size = Design.pointSizeF() - 0.5; size >= smallest - 1e-6; size -= 0.5) {
            font.setPointSizeF(size);
            fonts.push_back(font);
        }
    } else if (Design.pixelSize() > 0) {
        // Rounded up so that no size falls below the share: 13 px has its limit at 10.4, hence 13,
        // 12 and 11.
        const int smallest = static_cast<int>(std::ceil(Design.pixelSize() * SmallestShare));
        for (int size = Design.pixelSize() - 1; size >= smallest; --size) {
            font.setPixelSize(size);
            fonts.push_back(font);
        }
    }
    return fonts;
}

QString ElideLine(const QFontMetrics& Metrics, const QString& Text, int Width) {
    static const QRegularExpression number(R"(\s+\(?[0-9][0-9.,:%()/ -]*$)");
    const QRegularExpressionMatch match = number.match(Text);
    if (match.hasMatch() && match.capturedStart() > 0) {
        const QString tail = match.captured();
        const int room = Width - Metrics.horizontalAdvance(tail);
        // The tail keeps its leading space, so the parts join as they were. Where the words would
        // get no more than "W…", the number is elided with the rest below.
        if (room > Metrics.horizontalAdvance(QStringLiteral("W…")))
            return Metrics.elidedText(Text.left(match.capturedStart()), Qt::ElideRight, room) +
                   tail;
    }
    return Metrics.elidedText(Text, Qt::ElideRight, Width);
}

QStringList WrappedLines(const QFont& Font, const QString& Text, int Width) {
    QTextLayout layout(Text, Font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how much text the line takes, so it must be set before the line is
        // read or the next one created.
        line.setLineWidth(Width);
        lines << Text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

QString ElideLines(const QFont& Font, const QString& Text, const QRect& Place) {
    const QFontMetrics metrics(Font);
    const int count = std::max(1, Place.height() / metrics.lineSpacing());
    if (count == 1)
        return ElideLine(metrics, Text, Place.width());
    QStringList lines = WrappedLines(Font, Text, Place.width());
    if (lines.size() > count) {
        QStringList rest = lines.mid(count - 1);
        lines = lines.mid(0, count - 1);
        lines << ElideLine(metrics, rest.join(' '), Place.width());
    }
    return lines.join('\n');
}

bool FitsOneLine(const QFont& Font, const QString& Text, const QRect& Place) {
    return !Text.contains('\n') && QFontMetrics(Font).horizontalAdvance(Text) <= Place.width();
}

bool FitsWrapped(const QFont& Font, const QString& Text, const QRect& Place, int Alignment) {
    // The great height lets the box grow to what the text needs. Wrapping is between words only,
    // so a word wider than Place fails the width test.
    const QRect needed = QFontMetrics(Font).boundingRect(QRect(0, 0, Place.width(), 100000),
                                                         Alignment | Qt::TextWordWrap, Text);
    return needed.width() <= Place.width() && needed.height() <= Place.height();
}

} // namespace pelto::gui

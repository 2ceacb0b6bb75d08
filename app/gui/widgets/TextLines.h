#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

class QFontMetrics;

namespace pelto::gui {

// How one text takes its place: the sizes it may shrink to, its lines and its elision.

// The sizes a text may take, from the design's down to four fifths of it.
std::vector<QFont> FitSizes(const QFont& Design);

// One line elided at the right, keeping a trailing number ("5.12", "(45 %)") whole.
QString ElideLine(const QFontMetrics& Metrics, const QString& Text, int Width);

// Word-wrapped lines of Text in Width, a word longer than the line broken inside.
QStringList WrappedLines(const QFont& Font, const QString& Text, int Width);

// Lines that fill Place, the last elided.
QString ElideLines(const QFont& Font, const QString& Text, const QRect& Place);

bool FitsOneLine(const QFont& Font, const QString& Text, const QRect& Place);
bool FitsWrapped(const QFont& Font, const QString& Text, const QRect& Place, int Alignment);

} // namespace pelto::gui

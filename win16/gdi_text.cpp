// SPDX-License-Identifier: MIT

// Text as DrawText lays it out: the system font, prefix marks, lines broken
// at line ends and (with DT_WORDBREAK) between words, and each line placed in
// its rectangle by the alignment flags.  The drawing service and the
// controls both draw through PaintPrefixedText, so that a mnemonic looks the
// same in a static text, on a button and in a window the program paints.
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QImage>
#include <QList>
#include <QRawFont>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <climits>
#include <vector>

#include "win16/gdi_impl.h"

namespace win16::gdi {

namespace {

// One line of the text without its prefix marks: start and length in that
// text, width in pixels.
struct Line {
    int start;
    int length;
    int width;
};

struct Layout {
    QString plain;     // the text without prefix marks
    QList<int> marks;  // indices in plain of the underlined characters
    std::vector<Line> lines;
    TextCell cell;
    QPoint first;  // top left corner of the first line's cell, before alignment in x
};

QString Unprefix(const QString& text, QList<int>* marks)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == u'&') {
            out += u'&';
            ++i;
        } else if (marks && i + 1 < text.size()) {
            marks->append(int(out.size()));
        }
    }
    return out;
}

int TrimmedEnd(const QString& s, int start, int end)
{
    while (end > start && s[end - 1] == u' ')
        --end;
    return end;
}

Line MakeLine(const QFontMetrics& fm, const QString& s, int start, int end)
{
    return Line{start, end - start, fm.horizontalAdvance(s.mid(start, end - start))};
}

// Greedy word wrap of s[start, end) into lines no wider than width where the
// text allows it: breaks fall where Unicode allows a line break (after
// blanks, between Japanese characters), the blanks at a break do not count,
// and a word wider than width keeps a line of its own and is cut there.
void Wrap(const QFontMetrics& fm, const QString& s, int start, int end, int width, std::vector<Line>& lines)
{
    QString hard = s.mid(start, end - start);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, hard);
    int lineStart = 0;
    int lastFit = 0;
    for (qsizetype b = finder.toNextBoundary(); b != -1; b = finder.toNextBoundary()) {
        int candidateEnd = TrimmedEnd(hard, lineStart, int(b));
        if (lastFit > lineStart && fm.horizontalAdvance(hard.mid(lineStart, candidateEnd - lineStart)) > width) {
            lines.push_back(MakeLine(fm, s, start + lineStart, start + TrimmedEnd(hard, lineStart, lastFit)));
            lineStart = lastFit;
        }
        lastFit = int(b);
    }
    lines.push_back(MakeLine(fm, s, start + lineStart, start + TrimmedEnd(hard, lineStart, int(hard.size()))));
}

std::vector<Line> BreakLines(const QFontMetrics& fm, const QString& s, const QRect& rect, UINT flags)
{
    std::vector<Line> lines;
    if (s.isEmpty())
        return lines;
    if (flags & DT_SINGLELINE) {
        lines.push_back(MakeLine(fm, s, 0, int(s.size())));
        return lines;
    }
    // A line end is CR LF, CR or LF; one at the very end of the text starts
    // no further line.
    int start = 0;
    while (start < s.size()) {
        int end = start;
        while (end < s.size() && s[end] != u'\r' && s[end] != u'\n')
            ++end;
        if (flags & DT_WORDBREAK)
            Wrap(fm, s, start, end, rect.width(), lines);
        else
            lines.push_back(MakeLine(fm, s, start, end));
        if (end < s.size() && s[end] == u'\r' && end + 1 < s.size() && s[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

Layout LayOut(const QFont& font, const QRect& rect, const QString& text, UINT flags)
{
    Layout l;
    QFontMetrics fm(font);
    l.plain = (flags & DT_NOPREFIX) ? text : Unprefix(text, &l.marks);
    l.lines = BreakLines(fm, l.plain, rect, flags);
    l.cell = CellOf(font);
    int height = int(l.lines.size()) * l.cell.height;
    int y = rect.top();
    // As on the original platform, vertical alignment is for single lines.
    if (flags & DT_SINGLELINE) {
        if (flags & DT_VCENTER)
            y = rect.top() + (rect.height() - height) / 2;
        else if (flags & DT_BOTTOM)
            y = rect.top() + rect.height() - height;
    }
    l.first = QPoint(rect.left(), y);
    return l;
}

int LineX(const QRect& rect, const Line& line, UINT flags)
{
    if (flags & DT_CENTER)
        return rect.left() + (rect.width() - line.width) / 2;
    if (flags & DT_RIGHT)
        return rect.left() + rect.width() - line.width;
    return rect.left();
}

// How far a glyph's ink may reach beyond the box the font engine gives it.
constexpr int kInkRoom = 2;

// The pixels one character inks, drawn at the origin of its baseline, as a
// box relative to that origin.  The font engine's own glyph boxes are the
// outline's, rounded outwards, and may hold a row or column more than the
// single-colour glyph has ink in; the glyph itself is the measure.  Each
// character is measured once per font (fontKey is the font's key).
QRect GlyphInk(const QFont& font, const QString& fontKey, const QString& glyph)
{
    static QHash<QString, QRect> measured;
    QString key = fontKey + QChar(0) + glyph;
    auto found = measured.constFind(key);
    if (found != measured.constEnd())
        return *found;
    // A character is drawn as its glyph, by index: nothing to shape.
    static QHash<QString, QRawFont> rawFonts;
    auto raw = rawFonts.find(fontKey);
    if (raw == rawFonts.end())
        raw = rawFonts.insert(fontKey, QRawFont::fromFont(font));
    QList<quint32> indexes = raw->glyphIndexesForString(glyph);
    QFontMetrics fm(font);
    QRect bounds = (glyph.size() == 1 ? fm.boundingRect(glyph[0]) : fm.boundingRect(glyph))
                       .adjusted(-kInkRoom, -kInkRoom, kInkRoom, kInkRoom);
    QRect box;
    if (!bounds.isEmpty() && indexes.size() == 1) {
        QImage image(bounds.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setPen(Qt::black);
            if (glyph[0].isPrint()) {
                QGlyphRun run;
                run.setRawFont(*raw);
                run.setGlyphIndexes(indexes);
                run.setPositions({QPointF(0, 0)});
                p.drawGlyphRun(-bounds.topLeft(), run);
            } else {
                // A control character inks what the text makes of it.
                p.setFont(font);
                p.drawText(-bounds.topLeft(), glyph);
            }
        }
        for (int y = 0; y < image.height(); ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(row[x]) != 0)
                    box |= QRect(x, y, 1, 1);
        }
        box.translate(bounds.topLeft());
    }
    measured.insert(key, box);
    return box;
}

}  // namespace

QFont SystemFont()
{
    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(16);
    // Text on the original platform was never smoothed; single-colour glyphs
    // also keep every pixel of a text exactly in its colour.  The font's
    // advances are 8 and 16 pixels whatever the hinting, so full hinting
    // only makes the single-colour glyphs crisper.  Without kerning every
    // half-width character stays 8 pixels wide, as the program's layout
    // arithmetic expects.  Where IPAGothic is missing, the hint asks Qt for
    // some fixed-pitch font instead.
    font.setStyleHint(QFont::TypeWriter, QFont::NoAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setKerning(false);
    return font;
}

TextCell CellOf(const QFont& font)
{
    QFontMetrics fm(font);
    TextCell cell;
    // The original platform's font heights are cell heights; IPAGothic's
    // ascent (14) and descent (3) at 16 pixels add up to one more, which
    // would push every line of the program's layout down by a pixel.
    cell.height = font.pixelSize() > 0 ? font.pixelSize() : fm.height();
    cell.ascent = std::min(fm.ascent(), cell.height);
    cell.underline = std::clamp(cell.ascent + std::max(fm.underlinePos(), 1), 0, cell.height - 1);
    return cell;
}

void PaintPrefixedText(QPainter& painter, const QRect& rect, const QString& text, UINT flags)
{
    Layout l = LayOut(painter.font(), rect, text, flags);
    if (l.lines.empty())
        return;
    QFontMetrics fm(painter.font());
    QColor ink = painter.pen().color();
    bool opaque = painter.backgroundMode() == Qt::OpaqueMode;
    painter.save();
    // The cells are filled here; Qt's own opaque text would fill the font's
    // taller box.
    painter.setBackgroundMode(Qt::TransparentMode);
    if (!(flags & DT_NOCLIP))
        painter.setClipRect(rect, painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    int y = l.first.y();
    for (const Line& line : l.lines) {
        int x = LineX(rect, line, flags);
        if (opaque && line.width > 0)
            painter.fillRect(QRect(x, y, line.width, l.cell.height), painter.background());
        painter.drawText(QPoint(x, y + l.cell.ascent), l.plain.mid(line.start, line.length));
        for (int mark : l.marks) {
            if (mark < line.start || mark >= line.start + line.length)
                continue;
            int length = (l.plain[mark].isHighSurrogate() && mark + 1 < line.start + line.length) ? 2 : 1;
            int ux = x + fm.horizontalAdvance(l.plain.mid(line.start, mark - line.start));
            painter.fillRect(QRect(ux, y + l.cell.underline, fm.horizontalAdvance(l.plain.mid(mark, length)), 1), ink);
        }
        y += l.cell.height;
    }
    painter.restore();
}

QRect PrefixedTextBox(const QFont& font, const QRect& rect, const QString& text, UINT flags)
{
    Layout l = LayOut(font, rect, text, flags);
    if (l.lines.empty())
        return QRect(l.first, QSize(0, 0));
    int left = INT_MAX;
    int right = INT_MIN;
    for (const Line& line : l.lines) {
        int x = LineX(rect, line, flags);
        left = std::min(left, x);
        right = std::max(right, x + line.width);
    }
    return QRect(QPoint(left, l.first.y()), QSize(right - left, int(l.lines.size()) * l.cell.height));
}

QRect PrefixedInkBox(const QFont& font, const QRect& rect, const QString& text, UINT flags)
{
    // Each glyph's ink where PaintPrefixedText places the glyph, and the
    // mnemonics' underlines.  The glyphs of a line stand at whole pixels
    // (no kerning, full hinting), so the union of their boxes is the
    // line's ink.  A caption is measured once: a focused button asks again
    // at every repaint.
    static QHash<QString, QRect> measured;
    QString fontKey = font.key();
    QString captionKey = fontKey + QChar(0) + QString::number(flags) + QChar(0) + QString::number(rect.width()) +
                         QChar(0) + QString::number(rect.height()) + QChar(0) + text;
    auto found = measured.constFind(captionKey);
    if (found != measured.constEnd())
        return found->isNull() ? QRect() : found->translated(rect.topLeft());

    Layout l = LayOut(font, rect, text, flags);
    QFontMetrics fm(font);
    QRect ink;
    int y = l.first.y();
    for (const Line& line : l.lines) {
        int x = LineX(rect, line, flags);
        int advance = 0;
        for (int i = line.start; i < line.start + line.length;) {
            int units = l.plain[i].isHighSurrogate() && i + 1 < line.start + line.length ? 2 : 1;
            QString glyph = l.plain.mid(i, units);
            ink |= GlyphInk(font, fontKey, glyph).translated(x + advance, y + l.cell.ascent);
            // A character's own advance is the cheaper measure; a line end within
            // a single line is measured as the text measures it.
            advance +=
                units == 1 && l.plain[i].isPrint() ? fm.horizontalAdvance(l.plain[i]) : fm.horizontalAdvance(glyph);
            i += units;
        }
        for (int mark : l.marks) {
            if (mark < line.start || mark >= line.start + line.length)
                continue;
            int length = (l.plain[mark].isHighSurrogate() && mark + 1 < line.start + line.length) ? 2 : 1;
            int ux = x + fm.horizontalAdvance(l.plain.mid(line.start, mark - line.start));
            ink |= QRect(ux, y + l.cell.underline, fm.horizontalAdvance(l.plain.mid(mark, length)), 1);
        }
        y += l.cell.height;
    }
    measured.insert(captionKey, ink.isNull() ? QRect() : ink.translated(-rect.topLeft()));
    return ink;
}

}  // namespace win16::gdi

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
#include <cmath>
#include <memory>
#include <vector>

#include "win16/fontsetup_impl.h"
#include "win16/fontwidths_impl.h"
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

// A character of a run: its glyph in the font's own face and its advance;
// glyph 0 when the character needs Qt's text layout.
struct RunGlyph {
    quint32 glyph;
    int advance;
};

// The system font's characters are whole glyphs of one face with whole-pixel
// advances, placed one after the other: no kerning, full hinting, and no
// ligatures in a fixed-pitch Japanese font (nor wanted by a program that
// counts its text in cells).  A line of them is drawn as a run of glyphs
// placed so, as Qt's text layout (itemizing, shaping with HarfBuzz) would
// place them at several times the cost, twice for every caption that is
// measured and drawn.  The face also keeps what captions ink.
class RunFace {
public:
    explicit RunFace(const QFont& font)
        : font_(font)
        , raw_(QRawFont::fromFont(font))
        , placeable_(raw_.isValid() && !font.kerning() && !font.underline() && !font.overline() && !font.strikeOut() &&
                     font.letterSpacing() == 0 && font.wordSpacing() == 0 && font.capitalization() == QFont::MixedCase)
        , widths_(placeable_ ? DesignWidths::Read(font, raw_) : DesignWidths())
    {
    }

    const QFont& font() const { return font_; }
    const QRawFont& raw() const { return raw_; }
    const DesignWidths& widths() const { return widths_; }
    // Each character's ink and each caption's, by the caption's flags, size
    // and text, as PrefixedInkBox measures them.
    QHash<QString, QRect>& glyphInks() { return glyphInks_; }
    QHash<QString, QRect>& captionInks() { return captionInks_; }

    // The glyphs of text and their advances; false when some character needs
    // Qt's text layout.
    bool Place(QStringView text, QList<quint32>* glyphs, QList<QPointF>* positions, int* width)
    {
        if (!placeable_)
            return false;
        int x = 0;
        for (QChar c : text) {
            RunGlyph g = GlyphOf(c);
            if (g.glyph == 0)
                return false;
            if (glyphs) {
                glyphs->append(g.glyph);
                positions->append(QPointF(x, 0));
            }
            x += g.advance;
        }
        *width = x;
        return true;
    }

private:
    RunGlyph GlyphOf(QChar c)
    {
        auto found = glyphs_.constFind(c.unicode());
        if (found != glyphs_.constEnd())
            return *found;
        RunGlyph g{0, 0};
        // Characters that Qt's layout places by their neighbours or by the
        // text's direction, or not at all, stay with it.
        QChar::Direction direction = c.direction();
        bool leftToRight = direction != QChar::DirR && direction != QChar::DirAL && direction != QChar::DirRLE &&
                           direction != QChar::DirRLO && direction != QChar::DirRLI && direction != QChar::DirNSM &&
                           direction != QChar::DirBN;
        QChar::Category category = c.category();
        bool mark = category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
                    category == QChar::Mark_Enclosing;
        if (!c.isSurrogate() && c.isPrint() && leftToRight && !mark) {
            QList<quint32> indexes = raw_.glyphIndexesForString(QString(c));
            if (indexes.size() == 1 && indexes[0] != 0) {
                qreal advance = widths_.Advance(indexes[0]);
                if (advance == 0)
                    advance = raw_.advancesForGlyphIndexes(indexes).value(0).x();
                if (advance > 0 && advance == std::floor(advance))
                    g = RunGlyph{indexes[0], int(advance)};
            }
        }
        glyphs_.insert(c.unicode(), g);
        return g;
    }

    QFont font_;
    QRawFont raw_;
    bool placeable_;
    DesignWidths widths_;
    QHash<char16_t, RunGlyph> glyphs_;
    QHash<QString, QRect> glyphInks_;
    QHash<QString, QRect> captionInks_;
};

RunFace& FaceOf(const QFont& font)
{
    AwaitFontConfiguration();
    // A program draws in one font or two; the last one asked is first.
    static std::vector<std::unique_ptr<RunFace>> faces;
    for (size_t i = 0; i < faces.size(); ++i) {
        if (faces[i]->font() == font) {
            if (i > 0)
                std::swap(faces[i], faces[0]);
            return *faces[0];
        }
    }
    faces.insert(faces.begin(), std::make_unique<RunFace>(font));
    return *faces[0];
}

Line MakeLine(const QFont& font, const QString& s, int start, int end)
{
    return Line{start, end - start, TextRunWidth(font, s.mid(start, end - start))};
}

// Greedy word wrap of s[start, end) into lines no wider than width where the
// text allows it: breaks fall where Unicode allows a line break (after
// blanks, between Japanese characters), the blanks at a break do not count,
// and a word wider than width keeps a line of its own and is cut there.
void Wrap(const QFont& font, const QString& s, int start, int end, int width, std::vector<Line>& lines)
{
    QString hard = s.mid(start, end - start);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, hard);
    int lineStart = 0;
    int lastFit = 0;
    for (qsizetype b = finder.toNextBoundary(); b != -1; b = finder.toNextBoundary()) {
        int candidateEnd = TrimmedEnd(hard, lineStart, int(b));
        if (lastFit > lineStart && TextRunWidth(font, hard.mid(lineStart, candidateEnd - lineStart)) > width) {
            lines.push_back(MakeLine(font, s, start + lineStart, start + TrimmedEnd(hard, lineStart, lastFit)));
            lineStart = lastFit;
        }
        lastFit = int(b);
    }
    lines.push_back(MakeLine(font, s, start + lineStart, start + TrimmedEnd(hard, lineStart, int(hard.size()))));
}

std::vector<Line> BreakLines(const QFont& font, const QString& s, const QRect& rect, UINT flags)
{
    std::vector<Line> lines;
    if (s.isEmpty())
        return lines;
    if (flags & DT_SINGLELINE) {
        lines.push_back(MakeLine(font, s, 0, int(s.size())));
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
            Wrap(font, s, start, end, rect.width(), lines);
        else
            lines.push_back(MakeLine(font, s, start, end));
        if (end < s.size() && s[end] == u'\r' && end + 1 < s.size() && s[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

Layout LayOut(const QFont& font, const QRect& rect, const QString& text, UINT flags)
{
    Layout l;
    l.plain = (flags & DT_NOPREFIX) ? text : Unprefix(text, &l.marks);
    l.lines = BreakLines(font, l.plain, rect, flags);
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

// How far a glyph's ink may reach beyond its outline's box: the hinter moves
// points by up to a pixel.
constexpr int kInkRoom = 2;

// The pixels one character inks, drawn at the origin of its baseline, as a
// box relative to that origin.  The font engine's own glyph boxes are the
// outline's, rounded outwards, and may hold a row or column more than the
// single-colour glyph has ink in; the glyph itself is the measure.  Each
// character is measured once per font.
QRect GlyphInk(RunFace& face, const QString& glyph)
{
    QHash<QString, QRect>& measured = face.glyphInks();
    auto found = measured.constFind(glyph);
    if (found != measured.constEnd())
        return *found;
    const QFont& font = face.font();
    // A character is drawn as its glyph, by index: nothing to shape.
    const QRawFont& raw = face.raw();
    QList<quint32> indexes = raw.glyphIndexesForString(glyph);
    // The face's own box for all its glyphs, where it tells one: the font
    // engine's box of this one glyph would cost a load of the glyph.
    QRect bounds = face.widths().Bounds();
    if (bounds.isEmpty() || !glyph[0].isPrint()) {
        QFontMetrics fm(font);
        bounds = glyph.size() == 1 ? fm.boundingRect(glyph[0]) : fm.boundingRect(glyph);
    }
    bounds.adjust(-kInkRoom, -kInkRoom, kInkRoom, kInkRoom);
    QRect box;
    if (!bounds.isEmpty() && indexes.size() == 1) {
        QImage image(bounds.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setPen(Qt::black);
            if (glyph[0].isPrint()) {
                QGlyphRun run;
                run.setRawFont(raw);
                run.setGlyphIndexes(indexes);
                run.setPositions({QPointF(0, 0)});
                p.drawGlyphRun(-bounds.topLeft(), run);
            } else {
                // A control character inks what the text makes of it.
                p.setFont(font);
                p.drawText(-bounds.topLeft(), glyph);
            }
        }
        const int width = image.width();
        const int height = image.height();
        int left = width, top = height, right = -1, bottom = -1;
        for (int y = 0; y < height; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < width; ++x) {
                if (qAlpha(row[x]) == 0)
                    continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        if (right >= 0)
            box = QRect(QPoint(left, top), QPoint(right, bottom)).translated(bounds.topLeft());
    }
    measured.insert(glyph, box);
    return box;
}

}  // namespace

int TextRunWidth(const QFont& font, const QString& text)
{
    int width = 0;
    if (FaceOf(font).Place(text, nullptr, nullptr, &width))
        return width;
    return QFontMetrics(font).horizontalAdvance(text);
}

void DrawTextRun(QPainter& painter, const QPoint& origin, const QString& text)
{
    if (text.isEmpty())
        return;
    RunFace& face = FaceOf(painter.font());
    QList<quint32> glyphs;
    QList<QPointF> positions;
    int width = 0;
    glyphs.reserve(text.size());
    positions.reserve(text.size());
    if (!face.Place(text, &glyphs, &positions, &width)) {
        painter.drawText(origin, text);
        return;
    }
    QGlyphRun run;
    run.setRawFont(face.raw());
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    painter.drawGlyphRun(origin, run);
}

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
    AwaitFontConfiguration();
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
    const QFont font = painter.font();
    Layout l = LayOut(font, rect, text, flags);
    if (l.lines.empty())
        return;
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
        DrawTextRun(painter, QPoint(x, y + l.cell.ascent), l.plain.mid(line.start, line.length));
        for (int mark : l.marks) {
            if (mark < line.start || mark >= line.start + line.length)
                continue;
            int length = (l.plain[mark].isHighSurrogate() && mark + 1 < line.start + line.length) ? 2 : 1;
            int ux = x + TextRunWidth(font, l.plain.mid(line.start, mark - line.start));
            painter.fillRect(QRect(ux, y + l.cell.underline, TextRunWidth(font, l.plain.mid(mark, length)), 1), ink);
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
    RunFace& face = FaceOf(font);
    QHash<QString, QRect>& measured = face.captionInks();
    QString captionKey = QString::number(flags) + QChar(0) + QString::number(rect.width()) + QChar(0) +
                         QString::number(rect.height()) + QChar(0) + text;
    auto found = measured.constFind(captionKey);
    if (found != measured.constEnd())
        return found->isNull() ? QRect() : found->translated(rect.topLeft());

    Layout l = LayOut(font, rect, text, flags);
    QRect ink;
    int y = l.first.y();
    for (const Line& line : l.lines) {
        int x = LineX(rect, line, flags);
        int advance = 0;
        for (int i = line.start; i < line.start + line.length;) {
            int units = l.plain[i].isHighSurrogate() && i + 1 < line.start + line.length ? 2 : 1;
            QString glyph = l.plain.mid(i, units);
            ink |= GlyphInk(face, glyph).translated(x + advance, y + l.cell.ascent);
            advance += TextRunWidth(font, glyph);
            i += units;
        }
        for (int mark : l.marks) {
            if (mark < line.start || mark >= line.start + line.length)
                continue;
            int length = (l.plain[mark].isHighSurrogate() && mark + 1 < line.start + line.length) ? 2 : 1;
            int ux = x + TextRunWidth(font, l.plain.mid(line.start, mark - line.start));
            ink |= QRect(ux, y + l.cell.underline, TextRunWidth(font, l.plain.mid(mark, length)), 1);
        }
        y += l.cell.height;
    }
    measured.insert(captionKey, ink.isNull() ? QRect() : ink.translated(-rect.topLeft()));
    return ink;
}

}  // namespace win16::gdi

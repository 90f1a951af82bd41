// SPDX-License-Identifier: MIT

#include <QFont>
#include <QRawFont>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "win16/fontwidths_impl.h"

namespace win16::gdi {

namespace {

quint16 U16(const QByteArray& table, int offset)
{
    return qFromBigEndian<quint16>(table.constData() + offset);
}

qint16 S16(const QByteArray& table, int offset)
{
    return qFromBigEndian<qint16>(table.constData() + offset);
}

// The head table's flag: "instructions may alter advance width".
constexpr quint16 kInstructionsAlterAdvance = 1 << 4;

// Whether the hinter keeps the face's design widths: where one scales to a
// whole number of pixels, the hinted load gives that number.  Device widths
// (hdmx) and bitmap strikes bring widths of their own, as does each instance
// of a variable face (fvar); a face with CFF outlines is hinted by other
// rules.
bool KeepsDesignWidths(const QRawFont& raw, const QByteArray& head)
{
    if (head.size() < 54 || (U16(head, 16) & kInstructionsAlterAdvance))
        return false;
    QByteArray maxp = raw.fontTable("maxp");
    if (maxp.size() < 6 || qFromBigEndian<quint32>(maxp.constData()) != 0x00010000)
        return false;
    for (const char* own : {"hdmx", "EBLC", "CBLC", "sbix", "fvar"})
        if (!raw.fontTable(own).isEmpty())
            return false;
    return true;
}

}  // namespace

DesignWidths DesignWidths::Read(const QFont& font, const QRawFont& raw)
{
    DesignWidths widths;
    const qreal pixelSize = raw.pixelSize();
    if (!raw.isValid() || pixelSize <= 0 || pixelSize != std::floor(pixelSize) || font.weight() >= QFont::Bold ||
        (font.stretch() != QFont::AnyStretch && font.stretch() != QFont::Unstretched))
        return widths;
    QByteArray head = raw.fontTable("head");
    if (!KeepsDesignWidths(raw, head))
        return widths;
    const int unitsPerEm = U16(head, 18);
    QByteArray hhea = raw.fontTable("hhea");
    QByteArray hmtx = raw.fontTable("hmtx");
    if (unitsPerEm == 0 || hhea.size() < 36)
        return widths;
    const int listed = U16(hhea, 34);
    if (listed == 0 || hmtx.size() < 4 * listed)
        return widths;
    const int size = int(pixelSize);
    // A face has a few widths, mostly in runs of glyphs: each is worked out
    // once per run of one width as the table stores it, and kept once per
    // run of one width in pixels.
    const char* metric = hmtx.constData();
    int lastStored = -1;
    for (int glyph = 0; glyph < listed; ++glyph, metric += 4) {
        quint16 stored;
        std::memcpy(&stored, metric, sizeof stored);
        if (stored == lastStored)
            continue;
        lastStored = stored;
        const int scaled = qFromBigEndian(stored) * size;
        const unsigned char pixels =
            scaled % unitsPerEm == 0 && scaled / unitsPerEm <= 255 ? (unsigned char)(scaled / unitsPerEm) : 0;
        if (widths.runs_.empty() || widths.runs_.back().pixels != pixels)
            widths.runs_.push_back(Run{quint16(glyph), pixels});
    }
    widths.runs_.shrink_to_fit();
    auto down = [&](int units) { return int(std::floor(qreal(units) * size / unitsPerEm)); };
    auto up = [&](int units) { return int(std::ceil(qreal(units) * size / unitsPerEm)); };
    const int xMin = S16(head, 36), yMin = S16(head, 38), xMax = S16(head, 40), yMax = S16(head, 42);
    // Rounded outwards; y grows downwards from the baseline.
    widths.bounds_ = QRect(QPoint(down(xMin), -up(yMax)), QPoint(up(xMax), -down(yMin)));
    return widths;
}

int DesignWidths::Advance(quint32 glyph) const
{
    // The run the glyph is in; glyphs beyond the table all have the last
    // width it lists.
    auto after =
        std::upper_bound(runs_.begin(), runs_.end(), glyph, [](quint32 g, const Run& run) { return g < run.first; });
    return after == runs_.begin() ? 0 : std::prev(after)->pixels;
}

}  // namespace win16::gdi

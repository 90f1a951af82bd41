// SPDX-License-Identifier: MIT

// A face's own widths, read from its tables.  Qt hands out a glyph's advance
// only after FreeType has loaded and hinted the glyph for it, and then loads
// and hints it once more to draw it (its metrics and its pictures are kept
// apart).  A TrueType face that declares that its instructions never alter
// an advance, and that keeps no device widths, bitmaps or variations of its
// own, is advanced by its design widths, scaled: where that is a whole
// number of pixels it is exactly what the hinted load would give, and the
// measuring costs no load at all.
#pragma once

#include <QRect>

#include <vector>

class QFont;
class QRawFont;

namespace win16::gdi {

class DesignWidths {
public:
    // Nothing known when the face or the font does not allow it: synthesized
    // bold, a stretch, a pixel size between whole pixels, a face without the
    // tables, or one whose widths the hinter or its bitmaps may change.
    static DesignWidths Read(const QFont& font, const QRawFont& raw);

    // The advance in pixels of a glyph; 0 where it is not a whole number of
    // pixels or not known, and the hinted load must tell.
    int Advance(quint32 glyph) const;

    // A box relative to the origin of a glyph's baseline that holds the
    // outlines of every glyph of the face; empty when not known.
    QRect Bounds() const { return bounds_; }

private:
    // Glyphs from first up to the next run's first, all of one width in
    // pixels (0 where it is not whole).
    struct Run {
        quint16 first;
        unsigned char pixels;
    };
    std::vector<Run> runs_;
    QRect bounds_;
};

}  // namespace win16::gdi

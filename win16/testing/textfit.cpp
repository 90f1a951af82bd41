// SPDX-License-Identifier: MIT

// Whether the controls of a window show their texts whole, measured as the
// controls lay them out.
#include <cstdio>

#include "win16/controls/control_impl.h"
#include "win16/gdi_impl.h"
#include "win16/testing/win16test.h"
#include "win16/window_impl.h"

namespace win16test {
namespace {

// QRect edges are inclusive: a box at x 10 that is 5 wide reads "x 10..14".
std::string Describe(const QRect& r)
{
    char text[64];
    snprintf(text, sizeof text, "x %d..%d, y %d..%d", r.left(), r.right(), r.top(), r.bottom());
    return text;
}

}  // namespace

std::vector<std::string> TextsNotShownWhole(HWND window)
{
    std::vector<std::string> cut;
    for (HWND h : win16::AllWindows()) {
        win16::WindowRecord* w = win16::Wnd(h);
        win16::controls::TextPlace place;
        // TextPlaceOf fills place, so it must run before place.text is read.
        if (w->parent != window || !win16::controls::TextPlaceOf(h, &place) || place.text.isEmpty())
            continue;
        QFont font = win16::gdi::SystemFont();
        // With glyphsOnly the ink alone has to fit, so blank space around the letters may run over
        // the edge unreported.
        QRect text = place.glyphsOnly ? win16::gdi::PrefixedInkBox(font, place.rect, place.text, place.flags)
                                      : win16::gdi::PrefixedTextBox(font, place.rect, place.text, place.flags);
        // A text that just touches its bounds counts as whole; passing true would demand a free
        // pixel on each side.
        if (place.bounds.contains(text, false))
            continue;
        cut.push_back(w->className + " " + std::to_string(w->id) + " \"" + place.text.toStdString() + "\": " +
                      (place.glyphsOnly ? "glyphs " : "text ") + Describe(text) + " beyond " + Describe(place.bounds));
    }
    return cut;
}

}  // namespace win16test

// SPDX-License-Identifier: MIT

// The icon redrawn for 48 pixels, the size that menus and docks ask for
// first.  48 is one and a half times the program's 32-pixel icon, which
// doubles no pixel cleanly, so the picture is drawn again on its own grid
// rather than scaled: the same window, caption, system-menu box, band,
// mark and dotted shadow, each part one and a half times as large where
// that comes out whole, and the borders and the shadow's dots still one
// pixel wide.  The letters are the program's icon's palette
// (resources/icon.cpp); '.' is transparent.
#include "packaging/icon48.h"

const char* const Icon48Rows[48] = {
    "................................................", "................................................",
    "................................................", ".kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.....",
    ".kggggggggkbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbk.....", ".kggggggggkbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbk.....",
    ".kggggggggkbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbk.d...", ".kggkkkkggkbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbkd.d..",
    ".kggkkkkggkbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbk.d...", ".kggggggggkbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbkd.d..",
    ".kggggggggkbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbk.d...", ".kggggggggkbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbkd.d..",
    ".kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.d...", ".krrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrkd.d..",
    ".krrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrk.d...", ".krrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrkd.d..",
    ".krrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrk.d...", ".krrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrkd.d..",
    ".kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk.d...", ".kggggggggggggggggggggggggggggggggggggggggkd.d..",
    ".kggggggggggggggggggggggggggggggggggggggggk.d...", ".kgggggggggggggggggwwwwwwgggggggggggggggggkd.d..",
    ".kgggggggggggggggggwwwwwwgggggggggggggggggk.d...", ".kgggggggggggggggggwwwwwwgggggggggggggggggkd.d..",
    ".kgggggggggggggggggwwwwwwgggggggggggggggggk.d...", ".kgggggggggggggggggwwwwwwgggggggggggggggggkd.d..",
    ".kgggggggggggggggggwwwwwwgggggggggggggggggk.d...", ".kgggggggggggggggggwwwwwwgggggggggggggggggkd.d..",
    ".kgggggggggggggggggwwwwwwgggggggggggggggggk.d...", ".kgggggggggggggggggwwwwwwgggggggggggggggggkd.d..",
    ".kgggggggggggggggggwwwwwwgggggggggggggggggk.d...", ".kgggggggggggggggggwwwwwwgggggggggggggggggkd.d..",
    ".kgggggggggggggggggwwwwwwgggggggggggggggggk.d...", ".kggggggggggggggggggggggggggggggggggggggggkd.d..",
    ".kggggggggggggggggggggggggggggggggggggggggk.d...", ".kgggggggggggggggggwwwwwwgggggggggggggggggkd.d..",
    ".kgggggggggggggggggwwwwwwgggggggggggggggggk.d...", ".kgggggggggggggggggwwwwwwgggggggggggggggggkd.d..",
    ".kgggggggggggggggggwwwwwwgggggggggggggggggk.d...", ".kggggggggggggggggggggggggggggggggggggggggkd.d..",
    ".kggggggggggggggggggggggggggggggggggggggggk.d...", ".kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkd.d..",
    "....d.d.d.d.d.d.d.d.d.d.d.d.d.d.d.d.d.d.d.d.d...", ".....d.d.d.d.d.d.d.d.d.d.d.d.d.d.d.d.d.d.d.d.d..",
    "....d.d.d.d.d.d.d.d.d.d.d.d.d.d.d.d.d.d.d.d.d...", "................................................",
    "................................................", "................................................",
};

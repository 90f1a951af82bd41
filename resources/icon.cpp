// SPDX-License-Identifier: MIT

// The icon "DAWNCALL": a small grey window with a system-menu box in its
// caption bar, a dark-red band under the caption and a white exclamation
// mark on its panel, with a dotted shadow along the right and bottom edges.
#include "resources/resources.h"

static const char palette[] = "kgdwrb";
static const COLORREF colors[] = {RGB(0, 0, 0), RGB(0xC0, 0xC0, 0xC0), RGB(0x80, 0x80, 0x80),
                                  RGB(0xFF, 0xFF, 0xFF), RGB(0x80, 0, 0), RGB(0, 0, 0x80)};

static const char* const rows[] = {
    "................................",
    "................................",
    ".kkkkkkkkkkkkkkkkkkkkkkkkkkkk...",
    ".kgggggkbbbbbbbbbbbbbbbbbbbbk...",
    ".kgggggkbbbbbbbbbbbbbbbbbbbbk.d.",
    ".kgkkkgkbbbbbbbbbbbbbbbbbbbbkd..",
    ".kgggggkbbbbbbbbbbbbbbbbbbbbk.d.",
    ".kgggggkbbbbbbbbbbbbbbbbbbbbkd..",
    ".kkkkkkkkkkkkkkkkkkkkkkkkkkkk.d.",
    ".krrrrrrrrrrrrrrrrrrrrrrrrrrkd..",
    ".krrrrrrrrrrrrrrrrrrrrrrrrrrk.d.",
    ".krrrrrrrrrrrrrrrrrrrrrrrrrrkd..",
    ".kkkkkkkkkkkkkkkkkkkkkkkkkkkk.d.",
    ".kggggggggggggggggggggggggggkd..",
    ".kgggggggggggwwwwgggggggggggk.d.",
    ".kgggggggggggwwwwgggggggggggkd..",
    ".kgggggggggggwwwwgggggggggggk.d.",
    ".kgggggggggggwwwwgggggggggggkd..",
    ".kgggggggggggwwwwgggggggggggk.d.",
    ".kgggggggggggwwwwgggggggggggkd..",
    ".kgggggggggggwwwwgggggggggggk.d.",
    ".kgggggggggggwwwwgggggggggggkd..",
    ".kggggggggggggggggggggggggggk.d.",
    ".kgggggggggggwwwwgggggggggggkd..",
    ".kgggggggggggwwwwgggggggggggk.d.",
    ".kgggggggggggwwwwgggggggggggkd..",
    ".kggggggggggggggggggggggggggk.d.",
    ".kkkkkkkkkkkkkkkkkkkkkkkkkkkkd..",
    "....d.d.d.d.d.d.d.d.d.d.d.d.d.d.",
    "...d.d.d.d.d.d.d.d.d.d.d.d.d.d..",
    "................................",
    "................................",
};

const ICON_DEF AppIcon = {"DAWNCALL", 32, 32, palette, colors, rows};

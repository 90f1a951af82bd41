// SPDX-License-Identifier: MIT

// Resources as data: dialog templates, menus and icons that the program
// links into its module and the layer finds by name, as the original platform
// found them in the executable.  Names compare without regard to case.
#pragma once

#include "win16/types.h"

// One control of a dialog template, in template order.  Positions and sizes
// are in dialog units.  className is one of the predefined classes
// ("button", "edit", "static", "listbox", "combobox", "scrollbar").
struct DLGITEMTEMPLATE_DEF {
    LPCSTR className;
    LPCSTR text;
    int16_t id;
    DWORD style;
    int16_t x, y, cx, cy;
};

struct DLGTEMPLATE_DEF {
    LPCSTR name;
    DWORD style;
    int16_t x, y, cx, cy;
    LPCSTR caption;  // "" for none
    int16_t pointSize;
    LPCSTR faceName;
    const DLGITEMTEMPLATE_DEF* items;
    int16_t itemCount;
};

// A menu as a flat list in the order of the resource script: MF_POPUP opens a
// popup whose items follow, MF_END closes the innermost open level.
#define MF_END 0x0080
struct MENUITEM_DEF {
    UINT flags;  // MF_STRING, MF_POPUP, MF_SEPARATOR, with MF_END on the last item of a level
    UINT id;
    LPCSTR text;
};

struct MENU_DEF {
    LPCSTR name;
    const MENUITEM_DEF* items;
    int16_t itemCount;
};

// An icon: width x height pixels, one character per pixel from palette
// (a character not in the palette is transparent).
struct ICON_DEF {
    LPCSTR name;
    int16_t width, height;
    const char* palette;      // characters that index colors
    const COLORREF* colors;   // one color per palette character
    const char* const* rows;  // height strings of width characters
};

// What a screen reader says for a control that has neither a text of its
// own nor a label beside it: window is the name of the dialog template, or
// the class of the window, that holds the control.
struct SPOKENNAME_DEF {
    LPCSTR window;
    int16_t id;
    LPCSTR name;
};

// How a screen reader says a word that the program shows as a sign: a
// column of a list line, or a list's item, that reads exactly shown.
struct SPOKENWORD_DEF {
    LPCSTR shown;
    LPCSTR spoken;
};

struct RESOURCE_TABLE {
    const DLGTEMPLATE_DEF* const* dialogs;
    int16_t dialogCount;
    const MENU_DEF* const* menus;
    int16_t menuCount;
    const ICON_DEF* const* icons;
    int16_t iconCount;
    const SPOKENNAME_DEF* spokenNames = nullptr;
    int16_t spokenNameCount = 0;
    const SPOKENWORD_DEF* spokenWords = nullptr;
    int16_t spokenWordCount = 0;
};

// Defined by the program's resources.
extern const RESOURCE_TABLE ModuleResources;

const DLGTEMPLATE_DEF* FindDialogResource(LPCSTR name);
const MENU_DEF* FindMenuResource(LPCSTR name);
const ICON_DEF* FindIconResource(LPCSTR name);
// The spoken name of control id in window (a template or a class name), or
// nullptr.
LPCSTR FindSpokenName(LPCSTR window, int16_t id);
// How the sign shown is spoken, or nullptr when it is spoken as shown.
LPCSTR FindSpokenWord(LPCSTR shown);

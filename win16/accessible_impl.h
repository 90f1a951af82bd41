// SPDX-License-Identifier: MIT

// What screen readers learn of the program's windows through Qt's
// accessibility bridge: a role and a name for every window and control.
//
// A control is named by its own text as it reads: without the mnemonic's
// marker, and without the bracketed key after the words ("タイトル(&T)" is
// "タイトル"); the key is the control's shortcut ("Alt+T").  One without
// text takes the name of
// its label: the static text just before it in its dialog's order (the rule
// of the original platform's accessibility layer), else a static text that
// stands right after it on its line, as a unit follows its field ("00 時").
// A control with neither takes the spoken name the program's resources give
// it.  Labels and what they label are tied by labelled-by relations.
//
// A list box's line is spoken column by column ("07:30, 毎日, 朝"), each
// sign the resources name spoken as they say.  A dialog with nothing but
// decorations (the time signal) is an alert: named by its caption, and
// described by the text it draws, other than a line that only shows the
// caption again.
#pragma once

#include <QString>

#include "win16/types.h"

namespace win16 {

// Lets Qt ask the layer for the accessible side of its windows; once.
void InstallAccessibility();

// A control's text as it is spoken: without the mnemonic's '&' (unless the
// control shows its '&' as they are) and without the padding spaces.
QString SpokenText(const QString& text, bool prefixes);

// A line of a list box or an item of a combo box as it is spoken: its
// columns (between tab characters) joined by a comma and a space.
QString SpokenItem(const QString& shown);

// DrawText wrote text on the window's surface in a rectangle of that top.
void NoteShownText(HWND hwnd, int top, const QString& text);

}  // namespace win16

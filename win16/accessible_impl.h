// SPDX-License-Identifier: MIT

// What screen readers learn of the program's windows through Qt's
// accessibility bridge: a role and a name for every window and control.
//
// A control is named by its own text.  One without text takes the name of
// its label: the static text just before it in its dialog's order (the rule
// of the original platform's accessibility layer), else a static text that
// stands right after it on its line, as a unit follows its field ("00 時").
// A control with neither takes the spoken name the program's resources give
// it.  Labels and what they label are tied by labelled-by relations.
#pragma once

#include <QString>

#include "win16/types.h"

namespace win16 {

// Lets Qt ask the layer for the accessible side of its windows; once.
void InstallAccessibility();

// A control's text as it is spoken: without the mnemonic's '&' (unless the
// control shows its '&' as they are) and without the padding spaces.
QString SpokenText(const QString& text, bool prefixes);

}  // namespace win16

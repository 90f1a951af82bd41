// SPDX-License-Identifier: MIT

// The dialog manager's state of one dialog window.
#pragma once

#include <QColor>

#include "win16/types.h"

namespace win16 {

struct DialogData {
    DLGPROC proc = nullptr;
    bool ended = false;
    int result = 0;
    int16_t defaultId = IDOK;       // the command of Enter
    LPCSTR templateName = nullptr;  // the template it was made from
};

// The live procedure instances, for tests of the order of calls.
int LiveProcInstances();

// The background colour a dialog paints.
QColor DialogBackground();

}  // namespace win16

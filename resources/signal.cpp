// SPDX-License-Identifier: MIT

// The template "Signal": the time-signal window, a bordered popup without a
// caption whose one control is a white frame over the whole client area.
#include "resources/resources.h"

static const DLGITEMTEMPLATE_DEF items[] = {
    {"static", "", IDC_SIGNAL_FRAME, WS_CHILD | WS_VISIBLE | SS_WHITEFRAME, 0, 0, 192, 24},
};

const DLGTEMPLATE_DEF SignalTemplate = {
    "SIGNAL", WS_POPUP | WS_VISIBLE | WS_BORDER | DS_SETFONT, 0, 0, 192, 24, "", 10, "System", items, 1,
};

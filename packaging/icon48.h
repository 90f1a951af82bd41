// SPDX-License-Identifier: MIT

// The icon's own 48-pixel drawing, for the desktop's icon theme.
#pragma once

// 48 rows of 48 letters in the palette of the icon resource "DAWNCALL".
extern const char* const Icon48Rows[48];

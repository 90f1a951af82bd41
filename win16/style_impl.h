// SPDX-License-Identifier: MIT

// The application's style (style.cpp).  Layer-internal.
#pragma once

namespace win16 {

// Puts the layer's application style over the one Qt chose (Fusion, or the
// user's QT_STYLE_OVERRIDE).  Called once, after Qt's application object is
// made and before the first widget.
void InstallApplicationStyle();

}  // namespace win16

// SPDX-License-Identifier: MIT

// The Qt side of icon handles (icon.cpp).  Layer-internal.
#pragma once

#include <QIcon>

#include "win16/types.h"

namespace win16 {

// The Qt icon of an icon handle (LoadIcon).
QIcon IconOf(HICON icon);

}  // namespace win16

// SPDX-License-Identifier: MIT

// How the settings dialogs' scroll bars move a number: a table of rules, one
// per scroll code, that each dialog fills with its own steps and limits.
#pragma once

#include "win16/win16.h"

// How a scroll code moves a value: by a step, to the released thumb's
// position, or not at all.
enum class ScrollMove { Step, Thumb, None };

struct ScrollRule {
    UINT code;
    ScrollMove move;
    int16_t delta;      // change of a step, negative toward the low limit
    int16_t threshold;  // at or beyond it, in the step's direction, the step ...
    int16_t atLimit;    // ... gives this value instead, or is ScrollRefused
};

// The step changes nothing at all.
constexpr int16_t ScrollRefused = INT16_MIN;

// Sets value to what the rule of scrollCode makes of current (position is
// the released thumb's); false when nothing is to change.
bool ApplyScrollRule(const ScrollRule* rules, int count, UINT scrollCode, WORD position, int16_t current,
                     int16_t* value);

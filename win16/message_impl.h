// SPDX-License-Identifier: MIT

// The queue's internals, shared by the services that feed it or run loops.
#pragma once

#include <functional>

#include "win16/seams_impl.h"
#include "win16/types.h"

namespace win16 {

// Takes the next message: posted messages and input first, then WM_PAINT for
// a window that needs it, then a due timer.  Returns false when there is
// none; with wait, it first waits for Qt's events until there is one.
bool NextMessage(MSG* msg, HWND filter, UINT first, UINT last, bool remove, bool wait);

// A modal loop: runs until finished() is true or WM_QUIT arrives (which is
// posted again for the loop outside).  Messages for dialog go through the
// dialog manager first.  When the loop runs out of messages and a test has
// hooked modal loops, the hook is asked instead of waiting.  Returns false
// when WM_QUIT ended it.
bool RunModalLoop(HWND dialog, const std::function<bool()>& finished, win16test::Modal* modal);

// Forgets every queued message and timer of a window that is going away.
void ForgetWindowMessages(HWND hwnd);

bool FireTimerNow(HWND hwnd, UINT id);
// Makes every running timer due now.
void FireAllTimersNow();
bool IsTimerRunning(HWND hwnd, UINT id);
UINT EffectiveTimerPeriod(HWND hwnd, UINT id);

// The shortest period a timer runs at: the original platform's clock tick.
constexpr UINT kMinimumTimerPeriod = 55;

}  // namespace win16

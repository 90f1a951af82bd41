// SPDX-License-Identifier: MIT

// What the program's own message loop does whenever it waits for the
// desktop, for tests that drive the program from its idle moments and so
// never let it wait.
#pragma once

#include <functional>

namespace reliability {

// Lets Qt delete the widgets of the windows destroyed since the last wait
// and deliver what it has, without waiting.
void LetTheLoopWait();

// Turns the loop, as the program's does while it waits, until done() is
// true or timeoutMs have passed; returns done()'s last answer.  For what
// comes back from other processes, such as the answers of a bus.
bool LetTheLoopRunUntil(const std::function<bool()>& done, int timeoutMs = 20000);

}  // namespace reliability

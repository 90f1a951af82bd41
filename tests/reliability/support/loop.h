// SPDX-License-Identifier: MIT

// What the program's own message loop does whenever it waits for the
// desktop, for tests that drive the program from its idle moments and so
// never let it wait.
#pragma once

namespace reliability {

// Lets Qt delete the widgets of the windows destroyed since the last wait
// and deliver what it has, without waiting.
void LetTheLoopWait();

}  // namespace reliability

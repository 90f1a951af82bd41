// SPDX-License-Identifier: MIT
// Flushing a file to the disk without freezing the windows.  A flush may
// take as long as the disk wants; meanwhile the windows still paint and
// answer the window manager, and take no input.
#pragma once

namespace win16 {

// fsync(fd), with its result and errno.  On the GUI thread the flush runs on
// a worker while this thread waits in a loop that paints the windows and
// answers the window manager (its pings included), and refuses the user's
// input and requests to close a window until the flush has ended.
int FlushToDisk(int fd);

}  // namespace win16

// SPDX-License-Identifier: MIT

// The layer hands a destroyed window's widgets to Qt to delete at the next
// turn of its loop, and the program's loop takes that turn each time it
// waits for the desktop.  A test that runs a week of ticks inside one idle
// moment of that loop takes the turn here instead, or the widgets of every
// closed window would pile up until the test ends.
#include "tests/reliability/support/loop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QThread>

namespace reliability {

void LetTheLoopWait()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool LetTheLoopRunUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QThread::msleep(5);
    }
    return true;
}

}  // namespace reliability

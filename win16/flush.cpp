// SPDX-License-Identifier: MIT
// The flush's worker and the loop the GUI thread waits in meanwhile.  The
// loop lets Qt handle what the window system sends (exposures, the window
// manager's pings and configuration) and its own paint requests, and nothing
// that would run the program: no socket notifiers (the clock, a second
// start), and an application-wide filter that swallows input and close
// requests.  Timers may fire; the layer's timers only mark themselves due
// for the program's own loop.
#include "win16/flush_impl.h"

#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>

namespace win16 {

namespace {

bool IsRefused(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close: return true;
    default: return false;
    }
}

class InputRefusal : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!IsRefused(event->type()))
            return false;
        // A refused close leaves the window open; a refused drop is no
        // drop at all.
        event->ignore();
        return true;
    }
};

struct Flush {
    std::atomic<bool> done{false};
    int result = 0;
    int error = 0;
};

bool waiting = false;  // a flush's loop runs; a flush from within it waits plainly

}  // namespace

int FlushToDisk(int fd)
{
    QCoreApplication* app = QCoreApplication::instance();
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (app == nullptr || dispatcher == nullptr || QThread::currentThread() != app->thread() || waiting)
        return fsync(fd);

    auto flush = std::make_shared<Flush>();
    std::thread worker([flush, fd, dispatcher] {
        flush->result = fsync(fd);
        flush->error = errno;
        flush->done.store(true, std::memory_order_release);
        dispatcher->wakeUp();
    });
    InputRefusal refusal;
    app->installEventFilter(&refusal);
    waiting = true;
    while (!flush->done.load(std::memory_order_acquire))
        QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers | QEventLoop::WaitForMoreEvents);
    waiting = false;
    app->removeEventFilter(&refusal);
    worker.join();
    errno = flush->error;
    return flush->result;
}

}  // namespace win16

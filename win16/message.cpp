// SPDX-License-Identifier: MIT

#include "win16/message.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <deque>
#include <map>
#include <memory>
#include <utility>

#include "win16/dialog_impl.h"
#include "win16/dialog.h"
#include "win16/window.h"
#include "win16/message_impl.h"
#include "win16/paint_impl.h"
#include "win16/window_impl.h"

namespace win16 {
namespace {

// Turns posted messages, a pending quit, windows that need painting and expired timers into one
// stream of messages. NextMessage looks at those sources in a fixed order, and both GetMessage and
// RunModalLoop draw on it before DispatchMessage calls the window's procedure. Only posted
// messages are stored here; quit, paint and timer messages are made up when asked for, from flags
// and window state. Qt's events are let in when nothing is ready.
std::deque<MSG> queue;
bool quitPosted = false;
int quitCode = 0;

// An expiry is held only as the due flag; this code queues no WM_TIMER, so erasing the entry also
// cancels an undelivered one.
struct Timer {
    UINT period = 0;
    bool due = false;
    uint64_t order = 0;  // due timers are delivered oldest first
    std::unique_ptr<QTimer> qt;
};
std::map<std::pair<HWND, UINT>, Timer> timers;
uint64_t dueCounter = 0;

const QElapsedTimer& Uptime()
{
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t;
}

bool Matches(const MSG& m, HWND filter, UINT first, UINT last)
{
    // A filter window stands for its descendants too; 0 takes messages of every window.
    if (filter != 0 && m.hwnd != filter && !IsChildOf(m.hwnd, filter))
        return false;
    if (first == 0 && last == 0)
        return true;
    return m.message >= first && m.message <= last;
}

void Stamp(MSG* msg)
{
    msg->time = GetTickCount();
    msg->pt = POINT{0, 0};
}

// The first match wins, so messages that pass the filter keep their posting order while earlier
// ones that do not stay queued.
bool TakePosted(MSG* msg, HWND filter, UINT first, UINT last, bool remove)
{
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (!Matches(*it, filter, first, last))
            continue;
        *msg = *it;
        if (remove)
            queue.erase(it);
        return true;
    }
    return false;
}

bool TakeTimer(MSG* msg, HWND filter, UINT first, UINT last, bool remove)
{
    Timer* oldest = nullptr;
    std::pair<HWND, UINT> key{};
    for (auto& [k, t] : timers) {
        if (!t.due)
            continue;
        MSG probe{k.first, WM_TIMER, k.second, 0, 0, {0, 0}};
        if (!Matches(probe, filter, first, last))
            continue;
        // With orders 5 and 7 due, 5 goes first. Its next expiry gets a higher number, so a fast
        // timer cannot starve a slow one.
        if (oldest == nullptr || t.order < oldest->order) {
            oldest = &t;
            key = k;
        }
    }
    if (oldest == nullptr)
        return false;
    *msg = MSG{key.first, WM_TIMER, key.second, 0, 0, {0, 0}};
    Stamp(msg);
    if (remove)
        oldest->due = false;
    return true;
}

// There is no remove flag: the message comes back until the window no longer needs painting, and
// until then NextMessage does not reach the timers for the same filter.
bool TakePaint(MSG* msg, HWND filter, UINT first, UINT last)
{
    if (first != 0 || last != 0) {
        if (WM_PAINT < first || WM_PAINT > last)
            return false;
    }
    HWND hwnd = WindowNeedingPaint(filter);
    if (hwnd == 0)
        return false;
    *msg = MSG{hwnd, WM_PAINT, 0, 0, 0, {0, 0}};
    Stamp(msg);
    return true;
}

// Only sets a flag, so no window procedure runs inside the QTimer's signal and none can destroy
// the timer there by calling KillTimer.
void MarkDue(std::pair<HWND, UINT> key)
{
    auto it = timers.find(key);
    if (it == timers.end())
        return;
    // Expiries that pile up while nobody takes messages count as one, as on
    // the original platform.
    if (!it->second.due) {
        it->second.due = true;
        it->second.order = ++dueCounter;
    }
}

// Lets Qt deliver what it has (input, exposures, timer expiries), waiting
// for at least one event.
void WaitForEvents()
{
    // processEvents does not carry out deleteLater requests by itself, so they are delivered here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
}

}  // namespace

bool NextMessage(MSG* msg, HWND filter, UINT first, UINT last, bool remove, bool wait)
{
    for (;;) {
        if (TakePosted(msg, filter, first, last, remove))
            return true;
        // Quit waits until no posted message matches. With first 0 it passes whatever last is; a
        // range of 0x100 to 0x108 leaves it pending, since WM_QUIT is 0x12.
        if (quitPosted && (first == 0 || (WM_QUIT >= first && WM_QUIT <= last))) {
            *msg = MSG{0, WM_QUIT, (WPARAM)quitCode, 0, 0, {0, 0}};
            Stamp(msg);
            if (remove)
                quitPosted = false;
            return true;
        }
        if (TakePaint(msg, filter, first, last))
            return true;
        if (TakeTimer(msg, filter, first, last, remove))
            return true;
        if (!wait)
            return false;
        if (seams::RunIdleHook())
            continue;
        WaitForEvents();
    }
}

// Returns true once finished() holds, which is tested before each message, and false when a quit
// cuts the loop short.
bool RunModalLoop(HWND dialog, const std::function<bool()>& finished, win16test::Modal* modal)
{
    int idle = 0;
    while (!finished()) {
        MSG msg;
        if (NextMessage(&msg, 0, 0, 0, true, false)) {
            if (msg.message == WM_QUIT) {
                // The quit was removed from the stream, so it is posted again for the loop
                // outside. The cast brings an exit code of -1 back from wParam as -1.
                PostQuitMessage((int16_t)msg.wParam);
                return false;
            }
            if (dialog != 0 && IsDialogMessage(dialog, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            continue;
        }
        // Qt may have something for us (input, exposures) without waiting.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Only peeks: the message is taken at the top, after finished() has been asked again.
        if (NextMessage(&msg, 0, 0, 0, false, false))
            continue;
        if (modal != nullptr && seams::ModalHooked()) {
            // Counts from 0 the turns on which nothing was left to do; a hooked modal is answered
            // instead of waiting.
            modal->idleCalls = idle++;
            seams::AnswerModal(*modal);
            continue;
        }
        if (seams::RunIdleHook())
            continue;
        WaitForEvents();
    }
    return true;
}

void ForgetWindowMessages(HWND hwnd)
{
    // Erasing invalidates deque iterators, so the loop goes on from the one erase returns.
    for (auto it = queue.begin(); it != queue.end();)
        it = (it->hwnd == hwnd) ? queue.erase(it) : it + 1;
    for (auto it = timers.begin(); it != timers.end();)
        it = (it->first.first == hwnd) ? timers.erase(it) : std::next(it);
}

// True means the timer exists, even if it was already due; WM_TIMER follows when messages are next
// taken.
bool FireTimerNow(HWND hwnd, UINT id)
{
    auto key = std::make_pair(hwnd, id);
    if (timers.find(key) == timers.end())
        return false;
    MarkDue(key);
    return true;
}

void FireAllTimersNow()
{
    for (auto& entry : timers)
        MarkDue(entry.first);
}

bool IsTimerRunning(HWND hwnd, UINT id)
{
    return timers.find({hwnd, id}) != timers.end();
}

UINT EffectiveTimerPeriod(HWND hwnd, UINT id)
{
    auto it = timers.find({hwnd, id});
    return it == timers.end() ? 0 : it->second.period;
}

}  // namespace win16

using namespace win16;

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last)
{
    // The result can be ignored: with wait set, NextMessage returns only with a message.
    NextMessage(msg, hwnd, first, last, true, true);
    return msg->message != WM_QUIT;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove)
{
    if (NextMessage(msg, hwnd, first, last, (remove & PM_REMOVE) != 0, false))
        return TRUE;
    // Let Qt hand over what it already has, then look once more.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return NextMessage(msg, hwnd, first, last, (remove & PM_REMOVE) != 0, false) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG*)
{
    // Characters reach the edit controls through Qt's own input handling
    // (input methods included), so there is nothing to translate.
    return FALSE;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (msg->hwnd == 0 || !IsWindow(msg->hwnd))
        return 0;
    // The window may have been painted since the message was taken.
    if (msg->message == WM_PAINT && !WindowNeedsPaint(msg->hwnd))
        return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC proc = WindowProcOf(hwnd);
    if (proc == nullptr)
        return 0;
    return proc(hwnd, message, wParam, lParam);
}

// A message for window 0 is accepted, but DispatchMessage drops it, so the loop that takes it must
// act on it.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (hwnd != 0 && !IsWindow(hwnd))
        return FALSE;
    MSG msg{hwnd, message, wParam, lParam, 0, {0, 0}};
    Stamp(&msg);
    queue.push_back(msg);
    return TRUE;
}

// A flag rather than a queue entry lets messages posted later still go first; a second call
// replaces the exit code.
void PostQuitMessage(int exitCode)
{
    quitPosted = true;
    quitCode = exitCode;
}

// Setting an existing timer again restarts it and drops an undelivered expiry. The callback is
// ignored. Id 0 returns 1, since 0 means failure.
UINT SetTimer(HWND hwnd, UINT id, UINT elapse, FARPROC)
{
    if (hwnd == 0 || !IsWindow(hwnd))
        return 0;
    auto key = std::make_pair(hwnd, id);
    Timer& t = timers[key];
    t.period = elapse < kMinimumTimerPeriod ? kMinimumTimerPeriod : elapse;
    t.due = false;
    t.qt.reset();
    // Without real timers the entry falls due only through FireTimerNow or FireAllTimersNow.
    if (seams::RealTimers()) {
        t.qt = std::make_unique<QTimer>();
        t.qt->setTimerType(Qt::CoarseTimer);
        QObject::connect(t.qt.get(), &QTimer::timeout, [key] { MarkDue(key); });
        t.qt->start((int)t.period);
    }
    return id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT id)
{
    return timers.erase({hwnd, id}) ? TRUE : FALSE;
}

// Milliseconds since the clock was first asked for, not since the system started.
DWORD GetTickCount()
{
    return (DWORD)Uptime().elapsed();
}

// SPDX-License-Identifier: MIT

#include "win16/clock.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>
#include <ctime>

#include "win16/seams_impl.h"
#include "win16/message_impl.h"

namespace {

uint64_t Milliseconds(clockid_t id)
{
    struct timespec ts;
    clock_gettime(id, &ts);
    return (uint64_t)ts.tv_sec * 1000 + (uint64_t)ts.tv_nsec / 1000000;
}

// A timer on the wall clock that never expires but is cancelled whenever the
// wall clock is set; the kernel cancels it on resume from sleep as well.  It
// costs nothing while nothing happens: no wake-up until one of the two.
int clockFd = -1;

bool ArmClockTimer()
{
    struct itimerspec far = {};
    far.it_value.tv_sec = time(nullptr) + 10L * 365 * 24 * 3600;
    return timerfd_settime(clockFd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr) == 0;
}

void ClockTimerReady()
{
    uint64_t expiries;
    // ECANCELED says the clock was set or the machine woke; an expiry, ten
    // years on, only needs the timer armed again.
    bool changed = read(clockFd, &expiries, sizeof expiries) < 0 && errno == ECANCELED;
    ArmClockTimer();
    if (changed)
        win16::ClockChanged();
}

}  // namespace

ULONGLONG GetTickCount64()
{
    uint64_t awake, sinceBoot;
    if (win16::seams::RunningClocksOverride(&awake, &sinceBoot))
        return sinceBoot;
    return Milliseconds(CLOCK_BOOTTIME);
}

BOOL QueryUnbiasedInterruptTime(ULONGLONG* time)
{
    uint64_t awake, sinceBoot;
    if (!win16::seams::RunningClocksOverride(&awake, &sinceBoot))
        awake = Milliseconds(CLOCK_MONOTONIC);
    *time = awake * 10000;
    return TRUE;
}

namespace win16 {

void WatchClockChanges()
{
    if (clockFd >= 0)
        return;
    clockFd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (clockFd < 0)
        return;
    if (!ArmClockTimer()) {
        close(clockFd);
        clockFd = -1;
        return;
    }
    auto* notifier = new QSocketNotifier(clockFd, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [] { ClockTimerReady(); });
}

void ClockChanged()
{
    FireAllTimersNow();
}

}  // namespace win16

// SPDX-License-Identifier: MIT

#include "win16/seams_impl.h"

namespace win16::seams {
namespace {
// Failures still to be handed out; each one reported takes one off, and zero or less means normal
// running.
int allocationFailures = 0;
int folderFlushFailures = 0;
win16test::ModalHandler modalHandler;
bool shellRecording = false;
bool shellLaunches = true;
bool realTimers = true;
bool noticeRecording = false;
bool noticesShown = true;
std::function<void()> idleHandler;
// A separate flag, because 0 is a reading that a test may set.
bool runningClocksSet = false;
uint64_t awakeClock = 0;
uint64_t sinceBootClock = 0;
int screenWidth = 0;
int screenHeight = 0;
int beeps = 0;
}  // namespace

void CountBeep()
{
    ++beeps;
}

int Beeps()
{
    return beeps;
}

bool FailAllocation()
{
    // After SetAllocationFailures(2), two calls return true and the third returns false.
    if (allocationFailures <= 0)
        return false;
    --allocationFailures;
    return true;
}

void SetAllocationFailures(int count)
{
    allocationFailures = count;
}

bool FailFolderFlush()
{
    if (folderFlushFailures <= 0)
        return false;
    --folderFlushFailures;
    return true;
}

void SetFolderFlushFailures(int count)
{
    folderFlushFailures = count;
}

bool ModalHooked()
{
    return static_cast<bool>(modalHandler);
}

void SetModalHandler(win16test::ModalHandler handler)
{
    modalHandler = std::move(handler);
}

int AnswerModal(const win16test::Modal& modal)
{
    // The handler may be called repeatedly for one loop, so only the first call is logged:
    // idleCalls of 0, 1 and 2 leave one entry.
    if (modal.idleCalls == 0)
        ModalLog().push_back(modal);
    // Copy the handler: it may replace itself while it runs.
    win16test::ModalHandler handler = modalHandler;
    // With no handler the answer is 0, though the loop has been logged by then.
    return handler ? handler(modal) : 0;
}

std::vector<win16test::Modal>& ModalLog()
{
    // Made on first use and returned by reference, so a caller can read or clear the log itself.
    static std::vector<win16test::Modal> log;
    return log;
}

bool ShellRecording()
{
    return shellRecording;
}

void SetShellRecording(bool on)
{
    shellRecording = on;
}

bool ShellLaunches()
{
    return shellLaunches;
}

void SetShellLaunches(bool on)
{
    shellLaunches = on;
}

std::vector<win16test::ShellRequest>& ShellLog()
{
    static std::vector<win16test::ShellRequest> log;
    return log;
}

bool NoticeRecording()
{
    return noticeRecording;
}

void SetNoticeRecording(bool on)
{
    noticeRecording = on;
}

bool NoticesShown()
{
    return noticesShown;
}

void SetNoticesShown(bool on)
{
    noticesShown = on;
}

std::vector<win16test::Notice>& NoticeLog()
{
    static std::vector<win16test::Notice> log;
    return log;
}

bool RealTimers()
{
    return realTimers;
}

void SetRealTimers(bool on)
{
    realTimers = on;
}

bool RunIdleHook()
{
    if (!idleHandler)
        return false;
    // Runs a copy, since the handler may call SetIdleHandler and so replace the stored function
    // while it is running.
    std::function<void()> handler = idleHandler;
    handler();
    // Tells that a handler ran, not that it did anything.
    return true;
}

void SetIdleHandler(std::function<void()> handler)
{
    idleHandler = std::move(handler);
}

void SetScreenSize(int width, int height)
{
    screenWidth = width;
    screenHeight = height;
}

bool ScreenSizeOverride(int* width, int* height)
{
    // Both sides must be positive: 640 x 0 counts as no override, and the caller's variables stay
    // untouched.
    if (screenWidth <= 0 || screenHeight <= 0)
        return false;
    *width = screenWidth;
    *height = screenHeight;
    return true;
}

void SetRunningClocks(bool set, uint64_t awake, uint64_t sinceBoot)
{
    runningClocksSet = set;
    awakeClock = awake;
    sinceBootClock = sinceBoot;
}

bool RunningClocksOverride(uint64_t* awake, uint64_t* sinceBoot)
{
    // Without set clocks the outputs are left as they were, so the caller must look at the result
    // before using them.
    if (!runningClocksSet)
        return false;
    *awake = awakeClock;
    *sinceBoot = sinceBootClock;
    return true;
}

}  // namespace win16::seams

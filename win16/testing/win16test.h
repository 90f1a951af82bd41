// SPDX-License-Identifier: MIT

// Support for in-process tests of the program and of the layer: a clock the
// test sets, seams that see and answer every modal loop, a record of what the
// shell was asked to start, and timers fired by hand.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "win16/seams_impl.h"
#include "win16/testing/commdlgtest.h"
#include "win16/win16.h"

namespace win16test {

// Sets up Qt (the platform is chosen by QT_QPA_PLATFORM, offscreen in the
// suite) and the layer for a test executable.  Timers then fire only by
// FireTimer, and unanswered modal loops fail the running test.
void InitForTests(int* argc, char** argv);

// ---- the clocks: time() as the program sees it, and the layer's awake and
// since-boot clocks ----
// Sets the wall clock, as a person would: the other two stand still.
void SetNow(time_t t);
// Local time in the time zone in force (TZ); seconds default to 0.
void SetLocalNow(int year, int month, int day, int hour, int minute, int second = 0);
// Time passes, awake: all three clocks move on.
void AdvanceNow(long seconds);
// The machine sleeps and wakes: the awake clock stands still, the other two
// move on, and the layer hears of the wake-up as from the system.
void SleepFor(long seconds);
void UseRealClock();

// ---- modal loops ----
void SetModalHandler(ModalHandler handler);
// Back to the default handler, which fails the test and cancels the loop.
void ResetModalHandler();
const std::vector<Modal>& ModalLog();
void ClearModalLog();

// ---- sounds ----
// How many times MessageBeep sounded since the run began.
int Beeps();

// ---- memory ----
void FailNextAllocations(int count);

// ---- files ----
// The next count folder flushes after a replacement file took a file's place
// fail, as a failing disk would make them.
void FailNextFolderFlushes(int count);

// ---- the shell ----
const std::vector<ShellRequest>& ShellLog();
void ClearShellLog();
// While off, ShellExecute records the request and starts nothing.
void SetShellLaunches(bool on);

// ---- desktop notices ----
const std::vector<Notice>& NoticeLog();
void ClearNoticeLog();
// While off, as from the start, ShowNotice records the notice and shows
// nothing; on, it goes to the session bus as in a normal run.
void SetNoticesShown(bool on);

// ---- windows of the test's own ----
// A visible top-level window of a class of the test's own (registered on
// first use), with its first paint done: the parent of controls under test,
// or the owner of the program's timers and dialogs.
HWND CreateTestWindow(const char* className, WNDPROC proc, int width, int height);
// Destroys it and forgets whatever is still queued.
void DestroyTestWindow(HWND hwnd);

// ---- timers and the queue ----
// Makes the timer due now; the next message loop delivers its WM_TIMER.
// Returns false when that timer is not running.
bool FireTimer(HWND hwnd, UINT id);
bool TimerRunning(HWND hwnd, UINT id);
// The period the timer really runs at, in milliseconds (0 when not running).
UINT TimerPeriod(HWND hwnd, UINT id);
// Delivers every message that is waiting (posted, paint, due timers), as the
// program's loop would, and returns when nothing is left.
void RunPendingMessages();

// Lets Qt's own events run, waiting for them, until done() is true or about
// five seconds have passed (a button's mnemonic shows it pressed for a
// moment before it clicks); returns done().  The layer's queue is left
// alone.
bool WaitForQt(const std::function<bool()>& done);

// Called whenever the program's own loop (GetMessage) would wait for the
// desktop: a test drives the program from here, one step per call.
void SetIdleHandler(std::function<void()> handler);
void ClearIdleHandler();

// ---- the screen ----
void SetScreenSize(int width, int height);
void UseRealScreenSize();

// ---- what a window shows ----
// The window's pixels as Qt renders them now, its whole window rectangle
// (a frame that the desktop draws is not part of it).
struct Grab {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;
    COLORREF At(int x, int y) const { return pixels[(size_t)y * (size_t)width + (size_t)x]; }
};
Grab GrabWindow(HWND hwnd);
// Whether something has drawn on the window itself, so that it keeps a
// backing image (a window drawn only by its controls has none).
bool HasBackingImage(HWND hwnd);
// Whether the window is in the always-on-top band, as the desktop is told.
bool IsTopmost(HWND hwnd);
// Delivers a key press and release to the window's widget the way Qt
// delivers one typed by the user.  virtualKey: VK_RETURN, VK_ESCAPE, VK_TAB,
// VK_SPACE, VK_F4, VK_PRIOR ... VK_DOWN (the page keys, End, Home and the
// arrows), or a letter 'A' to 'Z'.
void PressKey(HWND hwnd, int virtualKey, bool alt = false, bool shift = false);
// A mouse press and release at x, y of the window's client area.
void Click(HWND hwnd, int x, int y, bool right = false);
// Chooses an item of the window's menu bar as a person does: Alt and the
// underlined letter of the menu's title, then the arrow keys and Enter down
// the path, each text as the menu shows it, in CP932 as the program writes
// it, with or without the '&' of the underlined letter: {"ファイル(F)",
// "設定(S)", "監視間隔(T)..."} (a layer test passes them through Cp932).
// The window hears the item's WM_COMMAND from the menu, through its queue.
// When a text is missing or its item disabled, the test fails naming it and
// what the menu holds instead, and the result is false.
bool ChooseMenuItem(HWND hwnd, const std::vector<std::string>& cp932Path);
// The texts of window's child controls that do not show whole where the
// controls draw them: cut at an edge, or broken into more lines than the
// control holds.  One line for each, naming the control, its text (UTF-8)
// and where it runs over; empty when every text shows whole.  Measured with
// the layer's own text layout, as the controls draw.
std::vector<std::string> TextsNotShownWhole(HWND window);
// Files (UTF-8 paths) dragged from a file manager and dropped at x, y of the
// window's client area; true when the window took them.
bool DropFiles(HWND hwnd, const std::vector<std::string>& utf8Paths, int x, int y);

// ---- text ----
// The test's UTF-8 text as CP932 bytes, and back, for layer tests.
std::string Cp932(const std::string& utf8);
std::string Utf8(const std::string& cp932);

}  // namespace win16test

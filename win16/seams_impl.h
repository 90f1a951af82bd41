// SPDX-License-Identifier: MIT

// Seams through which the in-process tests see and answer what the layer
// would otherwise show to a person.  In a normal run nothing is hooked and
// every call here is a no-op answer.  The test-support library sets them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "win16/types.h"

namespace win16test {

enum class ModalKind { MessageBox, DialogBox, OpenFileName, ChooseColor };

// One modal loop as the program started it.  Texts are CP932 bytes exactly as
// the program passed them.
struct Modal {
    ModalKind kind = ModalKind::MessageBox;
    std::string text;           // message box text
    std::string shownText;      // the message box text as shown, UTF-8
    std::string caption;        // message box caption, empty when absent
    bool captionGiven = false;  // false when the program passed no caption
    UINT style = 0;             // message box style; OFN or CC flags
    std::string templateName;   // dialog template name (DialogBox)
    HWND hwnd = 0;              // the dialog's window (DialogBox)
    HWND owner = 0;
    int idleCalls = 0;  // earlier calls of the handler for this loop
};

// For a message box the handler returns the button pressed (IDOK, IDYES, ...).
// For a dialog box it is called once the dialog is up and again whenever its
// loop runs out of messages; it drives the dialog and its result is ignored.
using ModalHandler = std::function<int(const Modal&)>;

// What the program asked the shell to start.  Texts are CP932 as passed.
struct ShellRequest {
    HWND owner = 0;
    std::string operation;  // empty for the default verb
    std::string file;
    std::string params;
    std::string directory;
    int showCommand = 0;
};

// A desktop notice as the program asked for it.  Texts are CP932 as passed.
struct Notice {
    HWND hwnd = 0;
    std::string summary;
    std::string body;
};

}  // namespace win16test

namespace win16::seams {

// True once for each allocation that a test has asked to fail.
bool FailAllocation();
void SetAllocationFailures(int count);

// True once for each folder flush (after a file took another's place) that a
// test has asked to fail.
bool FailFolderFlush();
void SetFolderFlushFailures(int count);

// The modal hook: installed only by tests.
bool ModalHooked();
void SetModalHandler(win16test::ModalHandler handler);
// Records the loop and, when hooked, asks the handler; returns its answer.
int AnswerModal(const win16test::Modal& modal);
std::vector<win16test::Modal>& ModalLog();

// The shell: every ShellExecute is recorded while a test records; a test may
// also keep the shell from starting anything.
bool ShellRecording();
void SetShellRecording(bool on);
bool ShellLaunches();
void SetShellLaunches(bool on);
std::vector<win16test::ShellRequest>& ShellLog();

// Desktop notices: every ShowNotice is recorded while a test records; a test
// may also keep them from the desktop's notification service, and then each
// one is closed at once.
bool NoticeRecording();
void SetNoticeRecording(bool on);
bool NoticesShown();
void SetNoticesShown(bool on);
std::vector<win16test::Notice>& NoticeLog();

// Timers: tests fire them by hand instead of waiting for the wall clock.
bool RealTimers();
void SetRealTimers(bool on);

// Called by a loop that would otherwise wait for the desktop: tests use it to
// drive the program's own message loop.  Returns false when nothing is set.
bool RunIdleHook();
void SetIdleHandler(std::function<void()> handler);

// MessageBeep counts its beeps, so that a test can hear them.
void CountBeep();
int Beeps();
// The clocks that run by themselves, in milliseconds: awake (stopped while
// the machine sleeps) and since boot (running on).  A test's clock sets them
// with its wall clock; until then they are the system's.
void SetRunningClocks(bool set, uint64_t awake, uint64_t sinceBoot);
bool RunningClocksOverride(uint64_t* awake, uint64_t* sinceBoot);

// The screen size that GetSystemMetrics reports; 0 x 0 means the real one.
void SetScreenSize(int width, int height);
bool ScreenSizeOverride(int* width, int* height);

}  // namespace win16::seams

// SPDX-License-Identifier: MIT

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

#include "win16/app_impl.h"
#include "win16/fontsetup_impl.h"
#include "win16/seams_impl.h"
#include "win16/message_impl.h"
#include "win16/testing/win16test.h"

namespace win16test {
namespace {

const char* KindName(ModalKind kind)
{
    switch (kind) {
    case ModalKind::MessageBox: return "message box";
    case ModalKind::DialogBox: return "dialog box";
    case ModalKind::OpenFileName: return "open-file dialog";
    case ModalKind::ChooseColor: return "colour dialog";
    }
    return "modal loop";
}

// An unexpected modal loop fails the test and is cancelled, so that a
// forgotten dialog never hangs the suite.
int Unexpected(const Modal& modal)
{
    ADD_FAILURE() << "unexpected " << KindName(modal.kind) << ": " << Utf8(modal.text) << modal.templateName;
    if (modal.kind == ModalKind::DialogBox)
        EndDialog(modal.hwnd, -1);
    if (modal.kind == ModalKind::OpenFileName || modal.kind == ModalKind::ChooseColor)
        CancelCommonDialog();
    return IDCANCEL;
}

// The offscreen platform says what it cannot do each time a window is
// raised or a popup grabs the keyboard; that is noise in a test's output.
void QuietHandler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    static const char* const noise[] = {"does not support raise()", "does not support activateWindow()",
                                        "does not support grabbing", "does not support propagateSizeHints()"};
    for (const char* n : noise)
        if (message.contains(QLatin1String(n)))
            return;
    fprintf(stderr, "%s\n", qPrintable(message));
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// The system's font configuration library keeps what it reads for the life
// of the process, and every test binary has it read at once (listing its
// tests included): none of that is the program's to leak.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif

void InitForTests(int* argc, char** argv)
{
    // In-process tests draw off screen unless the caller chose a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(QuietHandler);
    // Qt keeps custom colours and recent folders in its settings file: the
    // tests keep theirs away from the user's.
    UseTemporaryQtSettings();
    win16::InitApplication(argc, argv);
    // Tests count the descriptors and threads of their process from their
    // first line on: the font configuration's reader has ended by then.
    win16::AwaitFontConfiguration();
    win16::seams::SetRealTimers(false);
    win16::seams::SetShellRecording(true);
    win16::seams::SetNoticeRecording(true);
    win16::seams::SetNoticesShown(false);
    ResetModalHandler();
}

void SetModalHandler(ModalHandler handler)
{
    win16::seams::SetModalHandler(std::move(handler));
}

void ResetModalHandler()
{
    win16::seams::SetModalHandler(Unexpected);
}

const std::vector<Modal>& ModalLog()
{
    return win16::seams::ModalLog();
}

int Beeps()
{
    return win16::seams::Beeps();
}

void ClearModalLog()
{
    win16::seams::ModalLog().clear();
}

void FailNextAllocations(int count)
{
    win16::seams::SetAllocationFailures(count);
}

void FailNextFolderFlushes(int count)
{
    win16::seams::SetFolderFlushFailures(count);
}

const std::vector<ShellRequest>& ShellLog()
{
    return win16::seams::ShellLog();
}

void ClearShellLog()
{
    win16::seams::ShellLog().clear();
}

void SetShellLaunches(bool on)
{
    win16::seams::SetShellLaunches(on);
}

const std::vector<Notice>& NoticeLog()
{
    return win16::seams::NoticeLog();
}

void ClearNoticeLog()
{
    win16::seams::NoticeLog().clear();
}

void SetNoticesShown(bool on)
{
    win16::seams::SetNoticesShown(on);
}

bool FireTimer(HWND hwnd, UINT id)
{
    return win16::FireTimerNow(hwnd, id);
}

bool TimerRunning(HWND hwnd, UINT id)
{
    return win16::IsTimerRunning(hwnd, id);
}

UINT TimerPeriod(HWND hwnd, UINT id)
{
    return win16::EffectiveTimerPeriod(hwnd, id);
}

bool WaitForQt(const std::function<bool()>& done)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    look.start(10);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

void RunPendingMessages()
{
    // Widgets of windows that went away go now, as the program's own loop
    // lets them go whenever it waits.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    MSG msg;
    while (win16::NextMessage(&msg, 0, 0, 0, true, false)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage((int16_t)msg.wParam);
            return;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void SetIdleHandler(std::function<void()> handler)
{
    win16::seams::SetIdleHandler(std::move(handler));
}

void ClearIdleHandler()
{
    win16::seams::SetIdleHandler(nullptr);
}

HWND CreateTestWindow(const char* className, WNDPROC proc, int width, int height)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = className;
    RegisterClass(&wc);  // registering the class again fails, and that is all
    HWND hwnd =
        CreateWindow(className, className, WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, width, height, 0, 0, 0, nullptr);
    RunPendingMessages();
    return hwnd;
}

void DestroyTestWindow(HWND hwnd)
{
    DestroyWindow(hwnd);
    RunPendingMessages();
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
        ;
}

void SetScreenSize(int width, int height)
{
    win16::seams::SetScreenSize(width, height);
}

void UseRealScreenSize()
{
    win16::seams::SetScreenSize(0, 0);
}

std::string Cp932(const std::string& utf8)
{
    std::string out;
    win16::Utf8ToCp932(utf8, out);
    return out;
}

std::string Utf8(const std::string& cp932)
{
    return win16::Cp932ToUtf8(cp932);
}

}  // namespace win16test

// Single instance.  The first instance of the program for a user on a
// display holds an exclusive lock on a file in the user's runtime folder for
// as long as it runs (the system drops the lock when the process ends,
// however it ends, so a crash leaves nothing that stops the next start) and
// listens on a local socket beside it.  A later instance finds the lock
// taken; its FindWindow then names the first instance's window by a handle
// that stands for it, and activating that handle asks the first instance,
// through the socket, to bring its window to the front.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win16/app.h"
#include "win16/window.h"
#include "win16/window_impl.h"

namespace win16 {
namespace {

constexpr HINSTANCE kPreviousInstance = 0x0200;
constexpr const char kActivate[] = "activate ";

bool previousRuns = false;
int listener = -1;

std::string RuntimeFolder()
{
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        struct stat st;
        if (stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid())
            return runtime;
    }
    std::string folder = "/tmp/dawncall-" + std::to_string(getuid());
    mkdir(folder.c_str(), 0700);
    return folder;
}

// One name per user and display: "dawncall-<display>".
std::string BaseName()
{
    const char* display = getenv("WAYLAND_DISPLAY");
    if (display == nullptr || *display == '\0')
        display = getenv("DISPLAY");
    std::string name = "dawncall-";
    for (const char* p = display ? display : ""; *p; ++p)
        name += (isalnum((unsigned char)*p) || *p == '.' || *p == '-') ? *p : '_';
    return name;
}

bool SocketAddress(sockaddr_un* address)
{
    std::string path = RuntimeFolder() + "/" + BaseName() + ".socket";
    memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof address->sun_path)
        return false;
    memcpy(address->sun_path, path.c_str(), path.size());
    return true;
}

// Brings the local top-level window of a class to the front.
void ActivateLocal(const std::string& className)
{
    HWND hwnd = FindWindow(className.c_str(), nullptr);
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr || !w->frame)
        return;
    if (!w->minimized)
        w->frame->show();
    w->frame->raise();
    w->frame->activateWindow();
}

void ServeOne()
{
    int peer = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0)
        return;
    char request[128] = {0};
    ssize_t n = recv(peer, request, sizeof request - 1, 0);
    if (n > 0 && strncmp(request, kActivate, strlen(kActivate)) == 0) {
        ActivateLocal(std::string(request + strlen(kActivate), (size_t)n - strlen(kActivate)));
        send(peer, "ok", 2, MSG_NOSIGNAL);
    }
    close(peer);
}

void Listen()
{
    sockaddr_un address;
    if (!SocketAddress(&address))
        return;
    // A socket left by an instance that crashed is ours to replace: we hold
    // the lock.
    unlink(address.sun_path);
    listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0)
        return;
    if (bind(listener, (sockaddr*)&address, sizeof address) != 0 || listen(listener, 8) != 0) {
        close(listener);
        listener = -1;
        return;
    }
    auto* notifier = new QSocketNotifier(listener, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [] { ServeOne(); });
}

// Asks the first instance to activate its window of the class; waits a
// little for it to come up when it started at the same moment.
bool RequestActivation(const std::string& className)
{
    sockaddr_un address;
    if (!SocketAddress(&address))
        return false;
    for (int attempt = 0; attempt < 40; ++attempt) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (connect(fd, (sockaddr*)&address, sizeof address) == 0) {
            std::string request = kActivate + className;
            timeval timeout{2, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            char answer[4];
            bool ok = recv(fd, answer, sizeof answer, 0) > 0;
            close(fd);
            return ok;
        }
        close(fd);
        usleep(50 * 1000);
    }
    return false;
}

// The window records that stand for the first instance's windows.
LRESULT RemoteProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

}  // namespace

HINSTANCE DetectPreviousInstance()
{
    std::string lockPath = RuntimeFolder() + "/" + BaseName() + ".lock";
    int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return 0;  // no lock to be had: run as the only instance
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // The descriptor stays open, and the lock held, for the whole run.
        Listen();
        return 0;
    }
    close(fd);
    previousRuns = errno == EWOULDBLOCK;
    return previousRuns ? kPreviousInstance : 0;
}

HWND FindRemoteWindow(LPCSTR className, LPCSTR windowName)
{
    if (!previousRuns || className == nullptr || windowName != nullptr)
        return 0;
    // A record without widgets: there is nothing of that window here.
    RegisterPredefinedClass("#REMOTE", RemoteProc, [](WindowRecord*, int, int, int, int) {}, 0);
    HWND hwnd = CreateWindow("#REMOTE", className, WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
    if (WindowRecord* w = Wnd(hwnd))
        w->remote = true;
    return hwnd;
}

bool ActivateRemote(HWND hwnd)
{
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr || !w->remote)
        return false;
    RequestActivation(w->text);
    return true;
}

}  // namespace win16

// SPDX-License-Identifier: MIT

// Single instance.  One instance of the program runs per profile file,
// whatever display it is started on and however that display is spelt.  The
// program keeps its profile beside the executable, named after it with
// another extension, so the executable's folder (resolved, so that every
// spelling of it meets) and its name without the extension name the profile;
// a hash of that key names a lock file and a local socket in the user's
// private runtime folder.
//
// The first instance holds an exclusive lock on its lock file for as long as
// it runs (the system drops the lock when the process ends, however it ends,
// so a crash leaves nothing that stops the next start) and listens on the
// socket.  A later instance finds the lock taken; its FindWindow then names
// the first instance's window by a handle that stands for it, and activating
// that handle asks the first instance, through the socket, to bring its
// window to the front.
//
// Nothing here waits for a peer on the main thread: the first instance reads
// its peers as their bytes come and drops one that has not made its request
// in time, and a later instance gives up on a first one that does not answer.
// A folder that is not the user's own and private is not used at all.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "win16/app_impl.h"
#include "win16/instance_impl.h"
#include "win16/message.h"
#include "win16/trayicon_impl.h"
#include "win16/window.h"
#include "win16/window_impl.h"

namespace win16 {
namespace {

constexpr HINSTANCE kPreviousInstance = 0x0200;
constexpr const char kActivate[] = "activate ";
constexpr const char kAnswer[] = "ok";
constexpr size_t kLongestRequest = 128;
constexpr int kPeerDeadlineMs = 2000;    // a peer has this long to make its request
constexpr int kAnswerDeadlineMs = 5000;  // a later start waits this long for an answer
constexpr size_t kMostPeers = 16;        // peers served at a time; more are turned away

bool previousRuns = false;
int folder = -1;       // the private runtime folder, open for the whole run
std::string baseName;  // "dawncall-<hash of the profile's key>"
int listener = -1;

struct Peer {
    std::string request;
    QSocketNotifier* notifier;
    QTimer* deadline;
};
std::map<int, Peer> peers;  // by descriptor

long long NowMs()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

void RunWithoutTheRule(const std::string& why)
{
    fprintf(stderr, "dawncall: %s; running without the rule of one instance per profile\n", why.c_str());
}

// The profile's folder, resolved, and the executable's name without its
// extension.
std::string ProfileKey()
{
    const std::string& module = ModulePath();
    size_t slash = module.rfind('/');
    std::string dir = slash == std::string::npos ? "." : module.substr(0, slash);
    std::string name = slash == std::string::npos ? module : module.substr(slash + 1);
    char resolved[PATH_MAX];
    if (realpath(dir.empty() ? "/" : dir.c_str(), resolved) != nullptr)
        dir = resolved;
    size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return dir + "/" + name;
}

// Opens path as the folder for the lock and the socket when it is a real
// folder (not a link), the user's own and closed to everyone else; -1 and
// why otherwise.  A folder just made is set to 0700 whatever the umask did.
int OpenPrivateFolder(const std::string& path, bool made, std::string* why)
{
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd < 0) {
        std::string error = strerror(errno);
        bool link = lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        *why = path + (link ? " is a symbolic link" : " cannot be opened: " + error);
        return -1;
    }
    if (fstat(fd, &st) == 0 && made && st.st_uid == getuid())
        fchmod(fd, 0700);
    if (fstat(fd, &st) != 0 || st.st_uid != getuid()) {
        *why = path + " belongs to user " + std::to_string(st.st_uid);
    } else if ((st.st_mode & 0777) != 0700) {
        char mode[8];
        snprintf(mode, sizeof mode, "%04o", (unsigned)(st.st_mode & 0777));
        *why = path + " has mode " + mode + ", not 0700";
    } else {
        return fd;
    }
    close(fd);
    return -1;
}

// The user's runtime folder, or failing that a folder of the user's own in
// /tmp, made when it is not there.
int OpenRuntimeFolder(std::string* why)
{
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        int fd = OpenPrivateFolder(runtime, false, why);
        if (fd >= 0)
            return fd;
    }
    std::string fallback = "/tmp/dawncall-" + std::to_string(getuid());
    bool made = mkdir(fallback.c_str(), 0700) == 0;
    if (!made && errno != EEXIST) {
        *why = fallback + " cannot be made: " + strerror(errno);
        return -1;
    }
    return OpenPrivateFolder(fallback, made, why);
}

// The address of a name in the runtime folder, through the folder's open
// descriptor: it stays short whatever the folder's path, and it reaches the
// folder that was checked even if its path has come to lead elsewhere.
sockaddr_un SocketAddress()
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s.socket", folder, baseName.c_str());
    return address;
}

bool PeerIsUs(int fd)
{
    ucred peer;
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == getuid();
}

// Brings the local top-level window of a class to the front.
void ActivateLocal(const std::string& className)
{
    HWND hwnd = FindWindow(className.c_str(), nullptr);
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr || !w->frame)
        return;
    // A window that waits in the tray comes back as a click on its icon
    // brings it: nothing else shows it again.
    if (StandsIn(w) && !w->frame->isVisible()) {
        PostMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        return;
    }
    if (!w->minimized)
        w->frame->show();
    w->frame->raise();
    w->frame->activateWindow();
}

void DropPeer(int fd)
{
    auto it = peers.find(fd);
    if (it == peers.end())
        return;
    it->second.notifier->setEnabled(false);
    it->second.notifier->deleteLater();
    it->second.deadline->stop();
    it->second.deadline->deleteLater();
    close(fd);
    peers.erase(it);
}

// Takes what the peer has sent so far; a whole line is its request.
void ReadPeer(int fd)
{
    auto it = peers.find(fd);
    if (it == peers.end())
        return;
    std::string& request = it->second.request;
    for (;;) {
        char chunk[kLongestRequest];
        ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0)
            break;
        request.append(chunk, (size_t)n);
        size_t end = request.find('\n');
        if (end != std::string::npos) {
            request.erase(end);
            if (request.compare(0, strlen(kActivate), kActivate) == 0) {
                ActivateLocal(request.substr(strlen(kActivate)));
                send(fd, kAnswer, strlen(kAnswer), MSG_DONTWAIT | MSG_NOSIGNAL);
            }
            break;
        }
        if (request.size() > kLongestRequest)
            break;
    }
    DropPeer(fd);
}

// Takes in the peers that are waiting, a limited number at a time so that a
// stream of them cannot keep the timers from their turn.
void AcceptPeers()
{
    for (int taken = 0; taken < 64; ++taken) {
        int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        if (peers.size() >= kMostPeers || !PeerIsUs(fd)) {
            close(fd);
            continue;
        }
        // A peer has a little time to make its request; the descriptor is
        // read only when it has something to read.
        Peer& peer = peers[fd];
        peer.notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
        QObject::connect(peer.notifier, &QSocketNotifier::activated, [fd] { ReadPeer(fd); });
        peer.deadline = new QTimer;
        peer.deadline->setSingleShot(true);
        QObject::connect(peer.deadline, &QTimer::timeout, [fd] { DropPeer(fd); });
        peer.deadline->start(kPeerDeadlineMs);
    }
}

void Listen()
{
    sockaddr_un address = SocketAddress();
    // Whatever stands at the socket's name (one left by an instance that was
    // killed, a link) is ours to replace: we hold the lock.
    unlinkat(folder, (baseName + ".socket").c_str(), 0);
    listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0)
        return;
    if (bind(listener, (sockaddr*)&address, sizeof address) != 0 || listen(listener, 8) != 0) {
        fprintf(stderr, "dawncall: a later start cannot reach this instance: %s\n", strerror(errno));
        close(listener);
        listener = -1;
        return;
    }
    auto* notifier = new QSocketNotifier(listener, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [] { AcceptPeers(); });
}

// Waits until fd is ready for events or the deadline has passed.
bool WaitFor(int fd, short events, long long deadline)
{
    for (;;) {
        long long left = deadline - NowMs();
        if (left <= 0)
            return false;
        pollfd p = {fd, events, 0};
        int ready = poll(&p, 1, (int)left);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// A connection to the first instance's socket, tried again while it is not
// there yet (the first instance starts at the same moment) or its queue is
// full, until the deadline; -1 when none was made.
int ConnectToFirst(long long deadline)
{
    sockaddr_un address = SocketAddress();
    std::string name = baseName + ".socket";
    for (;;) {
        struct stat st;
        if (fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(st.st_mode) &&
            st.st_uid == getuid()) {
            int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0)
                return -1;
            int result = connect(fd, (sockaddr*)&address, sizeof address);
            if (result != 0 && errno == EINPROGRESS && WaitFor(fd, POLLOUT, deadline))
                result = 0;
            if (result == 0 && PeerIsUs(fd))
                return fd;
            close(fd);
        }
        if (NowMs() + 50 > deadline)
            return -1;
        usleep(50 * 1000);
    }
}

// Asks the first instance to activate its window of the class, and waits a
// little for its answer.
bool RequestActivation(const std::string& className)
{
    long long deadline = NowMs() + kAnswerDeadlineMs;
    int fd = ConnectToFirst(deadline);
    bool answered = false;
    if (fd >= 0) {
        std::string request = kActivate + className + "\n";
        size_t sent = 0;
        while (sent < request.size() && WaitFor(fd, POLLOUT, deadline)) {
            ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                break;
            sent += n > 0 ? (size_t)n : 0;
        }
        std::string answer;
        while (sent == request.size() && answer.size() < strlen(kAnswer) && WaitFor(fd, POLLIN, deadline)) {
            char chunk[8];
            ssize_t n = recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                break;
            answer.append(chunk, n > 0 ? (size_t)n : 0);
        }
        answered = answer == kAnswer;
        close(fd);
    }
    if (!answered)
        fprintf(stderr, "dawncall: the instance that runs for this profile does not answer\n");
    return answered;
}

// The window records that stand for the first instance's windows.
LRESULT RemoteProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

// Opens the lock file; a link at its name is replaced by the file, which no
// running instance can hold a lock on (none follows a link to lock).
int OpenLock(const std::string& name)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = openat(folder, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != ELOOP)
            return fd;
        unlinkat(folder, name.c_str(), 0);
    }
    return -1;
}

}  // namespace

HINSTANCE DetectPreviousInstance()
{
    std::string why;
    folder = OpenRuntimeFolder(&why);
    if (folder < 0) {
        RunWithoutTheRule(why);
        return 0;
    }
    QByteArray key = QByteArray::fromStdString(ProfileKey());
    baseName = "dawncall-" + QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32).toStdString();
    std::string lockName = baseName + ".lock";
    int fd = OpenLock(lockName);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
        RunWithoutTheRule("the lock file " + lockName + " cannot be had" +
                          (fd < 0 ? std::string(": ") + strerror(errno) : std::string()));
        if (fd >= 0)
            close(fd);
        return 0;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // The descriptor stays open, and the lock held, for the whole run.
        Listen();
        return 0;
    }
    int error = errno;
    close(fd);
    previousRuns = error == EWOULDBLOCK;
    if (!previousRuns)
        RunWithoutTheRule("the lock file " + lockName + " cannot be locked: " + strerror(error));
    return previousRuns ? kPreviousInstance : 0;
}

HWND FindRemoteWindow(LPCSTR className, LPCSTR windowName)
{
    if (!previousRuns || className == nullptr || windowName != nullptr)
        return 0;
    // A record without widgets: there is nothing of that window here.
    RegisterPredefinedClass(
        "#REMOTE", RemoteProc, [](WindowRecord*, int, int, int, int) {}, 0);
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

// SPDX-License-Identifier: MIT

// Single instance.  One instance of the program runs per profile file: the
// file that the program really reads and writes, after the user's own store
// has placed it and its symbolic links have been followed.  Whatever the
// environment of a start (a runtime folder or none, another installed copy
// of the executable, another display), the same file leads to the same lock.
//
// The lock is a file beside the profile, "<profile>.lock", that the first
// instance holds an exclusive lock on for as long as it runs.  It lies where
// the profile lies, so every start of the user reaches it; the profile's
// folder is the user's own (the store checks it, and a folder the user may
// write beside the executable is the user's to keep), so no other user can
// take it; and nothing ages it away while the profile stays.  The system
// drops the lock when the process ends, however it ends, so a crash leaves
// nothing that stops the next start; the file itself stays, empty of
// meaning until it is locked again.
//
// A later start finds the lock taken; its FindWindow then names the first
// instance's window by a handle that stands for it, and activating that
// handle asks the first instance to bring its window to the front.  They
// meet on a socket of the system's abstract namespace, which no folder
// holds and so no cleaner removes, under a random name that the first
// instance writes into its lock file: only the user can read it there, so
// no one else can listen under the name beforehand.  Both ends check that
// the other is this user.
//
// All this runs before Qt connects to the display, so a later start hands
// over and ends without ever opening one.  Nothing here waits for a peer on
// the main thread: the first instance reads its peers as their bytes come
// and drops one that has not made its request in time, and a later instance
// gives up on a first one that does not answer.
#include <fcntl.h>
#include <poll.h>
#include <stddef.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "win16/app_impl.h"
#include "win16/files_impl.h"
#include "win16/instance_impl.h"
#include "win16/kernel_impl.h"
#include "win16/message.h"
#include "win16/shell.h"
#include "win16/shell_impl.h"
#include "win16/trayicon_impl.h"
#include "win16/userstore_impl.h"
#include "win16/window.h"
#include "win16/window_impl.h"

namespace win16 {
namespace {

constexpr HINSTANCE kPreviousInstance = 0x0200;
constexpr const char kActivate[] = "activate ";
constexpr const char kAnswer[] = "ok";
constexpr const char kLockSuffix[] = ".lock";
constexpr const char kSocketPrefix[] = "dawncall-";
constexpr size_t kNameLetters = 32;          // hex digits of the socket's random name
constexpr size_t kLongestRequest = 1 << 16;  // a request with a few files handed over
constexpr int kPeerDeadlineMs = 2000;        // a peer has this long to make its request
constexpr int kAnswerDeadlineMs = 5000;      // a later start waits this long for an answer
constexpr size_t kMostPeers = 16;            // peers served at a time; more are turned away

bool previousRuns = false;             // another process holds the lock
int lockFd = -1;                       // the lock file, locked for the whole run while held
std::string socketName;                // the abstract socket's name, without its leading 0 byte
int listener = -1;                     // bound before Qt starts; served once it runs
std::vector<std::string> handedFiles;  // a later start's files, passed on with its request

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

// The profile's path as the executable names it: its own path with the
// extension in place of its own.
std::string ProfileBesideModule(const char* extension)
{
    std::string path = ModulePath();
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    return path + "." + extension;
}

// The file a lock must stand for: where the profile is really read and
// written.  Empty, with why, when there is none.
std::string ProfileFile(const char* extension, std::string* why)
{
    if (ModulePath().empty()) {
        *why = "the system does not tell the program's own path";
        return "";
    }
    std::string native = ProfileBesideModule(extension);
    if (!userstore::Place(ModulePath(), userstore::Use::Write, native)) {
        *why = "the profile has no place of the user's own: " + std::string(strerror(errno));
        return "";
    }
    std::string final;
    if (!FinalFilePath(native, final)) {
        *why = userstore::Shown(native) + " cannot be followed: " + strerror(errno);
        return "";
    }
    return final;
}

// Opens the lock file beside file; a link at its name is replaced by the
// file, which no running instance can hold a lock on (none follows a link to
// lock).  Where the folder takes no new file (read-only), an existing lock
// file still serves: a lock needs no writing.
int OpenLock(const std::string& path)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0 && (errno == EROFS || errno == EACCES))
            fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 || errno != ELOOP)
            return fd;
        unlink(path.c_str());
    }
    return -1;
}

// Opens and checks the lock file of path: a regular file of this user's.
// -1 and why otherwise.
int OpenCheckedLock(const std::string& path, std::string* why)
{
    int fd = OpenLock(path);
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid())
        return fd;
    *why = "the lock file " + userstore::Shown(path) + " cannot be had" +
           (fd < 0 ? std::string(": ") + strerror(errno) : "");
    if (fd >= 0)
        close(fd);
    return -1;
}

// Bytes in hex: a random name, or a path as one word of a request, where no
// byte of a file name can break the request's line.
std::string HexWord(const std::string& bytes)
{
    static const char kHexDigits[] = "0123456789abcdef";
    std::string word;
    for (unsigned char b : bytes) {
        word += kHexDigits[b >> 4];
        word += kHexDigits[b & 15];
    }
    return word;
}

std::string RandomName()
{
    char bytes[kNameLetters / 2];
    if (getrandom(bytes, sizeof bytes, 0) != (ssize_t)sizeof bytes)
        return "";
    return HexWord(std::string(bytes, sizeof bytes));
}

// The address of the abstract socket of name, and its length.
socklen_t SocketAddress(const std::string& name, sockaddr_un* address)
{
    *address = {};
    address->sun_family = AF_UNIX;
    std::string full = kSocketPrefix + name;
    memcpy(address->sun_path + 1, full.data(), full.size());
    return (socklen_t)(offsetof(sockaddr_un, sun_path) + 1 + full.size());
}

// The name the holder of the lock listens under, as it wrote it into the
// lock file; empty until it has.
std::string NameInLock(int fd)
{
    char text[kNameLetters + 2] = {};
    ssize_t n = pread(fd, text, sizeof text - 1, 0);
    if (n != (ssize_t)kNameLetters + 1 || text[kNameLetters] != '\n')
        return "";
    std::string name(text, kNameLetters);
    return name.find_first_not_of("0123456789abcdef") == std::string::npos ? name : "";
}

bool PeerIsUs(int fd)
{
    ucred peer;
    socklen_t size = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

// Binds the socket later starts reach this instance on and writes its name
// into the lock file.  Connections wait in the socket's queue until Qt runs
// and they are served.
void Bind()
{
    socketName = RandomName();
    listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address;
    socklen_t length = SocketAddress(socketName, &address);
    std::string line = socketName + "\n";
    if (socketName.empty() || listener < 0 || bind(listener, (sockaddr*)&address, length) != 0 ||
        listen(listener, 8) != 0 || ftruncate(lockFd, 0) != 0 ||
        pwrite(lockFd, line.data(), line.size(), 0) != (ssize_t)line.size()) {
        fprintf(stderr, "dawncall: a later start cannot reach this instance: %s\n", strerror(errno));
        if (listener >= 0)
            close(listener);
        listener = -1;
    }
}

// Brings the local top-level window of a class to the front, and hands it
// the files as a drop on it would.
void ActivateLocal(const std::string& className, const std::vector<std::string>& files)
{
    HWND hwnd = FindWindow(className.c_str(), nullptr);
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr || !w->frame)
        return;
    // A window that waits in the tray comes back as a click on its icon
    // brings it: nothing else shows it again.
    if (StandsIn(w) && !w->frame->isVisible()) {
        PostMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
    } else {
        if (!w->minimized)
            w->frame->show();
        w->frame->raise();
        w->frame->activateWindow();
    }
    if (!files.empty())
        shell::DeliverHandedFiles(hwnd, files);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool FromHex(const std::string& word, std::string* bytes)
{
    if (word.size() % 2 != 0)
        return false;
    bytes->clear();
    for (size_t i = 0; i < word.size(); i += 2) {
        int high = HexDigit(word[i]), low = HexDigit(word[i + 1]);
        if (high < 0 || low < 0)
            return false;
        *bytes += (char)(high * 16 + low);
    }
    return true;
}

// "activate CLASS" and, after it, the files handed over, each a hex word.
void Serve(int fd, const std::string& request)
{
    if (request.compare(0, strlen(kActivate), kActivate) != 0)
        return;
    std::vector<std::string> words;
    size_t at = strlen(kActivate);
    while (at <= request.size()) {
        size_t space = request.find(' ', at);
        words.push_back(request.substr(at, space == std::string::npos ? std::string::npos : space - at));
        if (space == std::string::npos)
            break;
        at = space + 1;
    }
    std::vector<std::string> files;
    for (size_t i = 1; i < words.size(); ++i) {
        std::string path;
        if (!FromHex(words[i], &path) || path.empty() || path[0] != '/')
            return;
        files.push_back(path);
    }
    ActivateLocal(words[0], files);
    send(fd, kAnswer, strlen(kAnswer), MSG_DONTWAIT | MSG_NOSIGNAL);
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
        char chunk[4096];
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
            Serve(fd, request);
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

// A connection to the first instance's socket, tried again while its name
// is not in the lock file yet or nothing listens under it (the first
// instance starts at the same moment) or its queue is full, until the
// deadline; -1 when none was made.
int ConnectToFirst(int lock, long long deadline)
{
    for (;;) {
        std::string name = NameInLock(lock);
        if (!name.empty()) {
            int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0)
                return -1;
            sockaddr_un address;
            socklen_t length = SocketAddress(name, &address);
            int result = connect(fd, (sockaddr*)&address, length);
            if (result != 0 && errno == EINPROGRESS && WaitFor(fd, POLLOUT, deadline))
                result = 0;
            if (result == 0 && PeerIsUs(fd))
                return fd;
            close(fd);
        }
        if (NowMs() + 10 > deadline)
            return -1;
        usleep(10 * 1000);
    }
}

// Asks the first instance to activate its window of the class, handing it
// the files this start was given, and waits a little for its answer.
bool RequestActivation(const std::string& className)
{
    long long deadline = NowMs() + kAnswerDeadlineMs;
    int fd = lockFd >= 0 ? ConnectToFirst(lockFd, deadline) : -1;
    bool answered = false;
    if (fd >= 0) {
        std::string request = kActivate + className;
        for (const std::string& file : handedFiles) {
            request += ' ';
            request += HexWord(file);
        }
        request += "\n";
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

// Takes the lock of file for this process; true when it is held.
// takenElsewhere tells that another process holds it.
bool TakeLock(const std::string& file, bool* takenElsewhere, std::string* why)
{
    *takenElsewhere = false;
    std::string path = file + kLockSuffix;
    int fd = OpenCheckedLock(path, why);
    if (fd < 0)
        return false;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lockFd = fd;
        return true;
    }
    int error = errno;
    *takenElsewhere = error == EWOULDBLOCK;
    if (*takenElsewhere) {
        // Kept open to read the first instance's socket name from.
        lockFd = fd;
    } else {
        *why = "the lock file " + userstore::Shown(path) + " cannot be locked: " + strerror(error);
        close(fd);
    }
    return false;
}

}  // namespace

HINSTANCE DetectPreviousInstance(const char* extension)
{
    std::string why;
    std::string file = ProfileFile(extension, &why);
    bool elsewhere = false;
    if (file.empty() || (!TakeLock(file, &elsewhere, &why) && !elsewhere)) {
        RunWithoutTheRule(why);
        return 0;
    }
    previousRuns = elsewhere;
    if (previousRuns) {
        // A later start hands its files over with its request; no window
        // of its own takes them.
        handedFiles = shell::TakeHandedFiles();
        return kPreviousInstance;
    }
    Bind();
    return 0;
}

void ServeLaterStarts()
{
    if (listener < 0 || previousRuns)
        return;
    auto* notifier = new QSocketNotifier(listener, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [] { AcceptPeers(); });
    AcceptPeers();
}

bool HoldsRuleFor(const std::string& file)
{
    if (previousRuns)
        return false;
    if (lockFd < 0) {
        // A process that took no rule at its start (a tool built on the
        // layer) takes it here, for the rest of its run, or does without.
        bool elsewhere;
        std::string why;
        if (TakeLock(file, &elsewhere, &why))
            return true;
        if (elsewhere) {
            close(lockFd);
            lockFd = -1;
        }
        return false;
    }
    struct stat held, named;
    return fstat(lockFd, &held) == 0 && stat((file + kLockSuffix).c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// The file services ask this rule before they clear what a save of a file
// left behind; they are told of it as the process starts, before any call
// of the program's, also in a process that never asks for the rule itself.
static const bool ruleTold = (AskRuleOfOneInstance(HoldsRuleFor), true);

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

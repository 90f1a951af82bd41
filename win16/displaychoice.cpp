// SPDX-License-Identifier: MIT
// Choosing between the X display and the Wayland one before Qt starts.
#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "win16/displaychoice_impl.h"

namespace win16 {
namespace {

std::string Variable(const char* name)
{
    const char* value = getenv(name);
    return value ? value : "";
}

// Tried with the X library Qt itself loads; when that library cannot be
// found here, Qt is left to find out.
bool XAnswers(const std::string& name)
{
    if (name.empty())
        return false;
    void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (xcb == nullptr)
        return true;
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    auto connect = (Connect)dlsym(xcb, "xcb_connect");
    auto hasError = (HasError)dlsym(xcb, "xcb_connection_has_error");
    auto disconnect = (Disconnect)dlsym(xcb, "xcb_disconnect");
    bool answers = true;
    if (connect && hasError && disconnect) {
        void* connection = connect(name.c_str(), nullptr);
        answers = hasError(connection) == 0;
        disconnect(connection);
    }
    dlclose(xcb);
    return answers;
}

// A compositor listens on a socket named by WAYLAND_DISPLAY, in
// XDG_RUNTIME_DIR unless the name is a path.  The socket of a session that
// has ended is refused or gone; connecting is all it takes to know.
bool WaylandAnswers()
{
    if (!Variable("WAYLAND_SOCKET").empty())
        return true;
    std::string name = Variable("WAYLAND_DISPLAY");
    if (name.empty())
        return false;
    std::string path = name;
    if (name[0] != '/') {
        std::string runtime = Variable("XDG_RUNTIME_DIR");
        if (runtime.empty())
            return false;
        path = runtime + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool answers = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answers;
}

bool IsX(const std::string& platform)
{
    return platform.compare(0, 3, "xcb") == 0;
}

bool IsWayland(const std::string& platform)
{
    return platform.compare(0, 7, "wayland") == 0;
}

// Why the X display cannot be used, for the one line.
std::string XFault()
{
    std::string display = Variable("DISPLAY");
    if (display.empty())
        return "no X display to show the window on (DISPLAY is not set)";
    return "cannot open the X display '" + display + "'";
}

std::string WaylandFault()
{
    std::string name = Variable("WAYLAND_DISPLAY");
    if (name.empty())
        return "no Wayland display to show the window on (WAYLAND_DISPLAY is not set)";
    return "the Wayland display '" + name + "' does not answer";
}

void Use(const std::string& platform)
{
    setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
}

// The platforms the user named, "wayland;xcb" as Qt reads it: the first
// that answers.  Others than X and Wayland (Qt's off-screen one) are Qt's
// own business.
bool ChooseAsked(const std::string& asked)
{
    std::string fault;
    size_t start = 0;
    while (start <= asked.size()) {
        size_t end = asked.find(';', start);
        if (end == std::string::npos)
            end = asked.size();
        std::string platform = asked.substr(start, end - start);
        start = end + 1;
        if (platform.empty())
            continue;
        bool x = IsX(platform), wayland = IsWayland(platform);
        if ((!x && !wayland) || (x && XAnswers(Variable("DISPLAY"))) || (wayland && WaylandAnswers())) {
            Use(platform);
            return true;
        }
        if (fault.empty())
            fault = x ? XFault() : WaylandFault();
    }
    if (fault.empty())
        return true;
    fprintf(stderr, "dawncall: %s\n", fault.c_str());
    return false;
}

}  // namespace

bool ChooseDisplay()
{
    std::string asked = Variable("QT_QPA_PLATFORM");
    if (!asked.empty())
        return ChooseAsked(asked);
    if (XAnswers(Variable("DISPLAY"))) {
        Use("xcb");
        return true;
    }
    if (WaylandAnswers()) {
        Use("wayland");
        return true;
    }
    std::string line = XFault();
    if (!Variable("WAYLAND_DISPLAY").empty())
        line += ", and " + WaylandFault();
    fprintf(stderr, "dawncall: %s\n", line.c_str());
    return false;
}

}  // namespace win16

// SPDX-License-Identifier: MIT
// Pings a window as a window manager does (_NET_WM_PING) and waits for its
// answer on the root window: "wm_ping WINDOW" prints "pong" and exits 0 once
// it has answered, or exits 1 after $WM_PING_PATIENCE seconds (default 20).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: wm_ping WINDOW\n");
        return 2;
    }
    Window window = (Window)strtoul(argv[1], NULL, 0);
    const char* patience = getenv("WM_PING_PATIENCE");
    double deadline = Now() + (patience ? atof(patience) : 20.0);
    Display* display = XOpenDisplay(NULL);
    if (display == NULL)
        return 2;
    Window root = DefaultRootWindow(display);
    // Qt sends its answer to the root window for StructureNotify and
    // SubstructureRedirect, other clients for SubstructureNotify.
    XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);
    Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    // The timestamp tells this ping's answer from any other's.
    unsigned long stamp = (unsigned long)(Now() * 1000) & 0x7FFFFFFFUL;
    XEvent event = {0};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)ping;
    event.xclient.data.l[1] = (long)stamp;
    event.xclient.data.l[2] = (long)window;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    for (;;) {
        while (XPending(display)) {
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.message_type == protocols &&
                (Atom)event.xclient.data.l[0] == ping &&
                ((unsigned long)event.xclient.data.l[1] & 0xFFFFFFFFUL) == stamp &&
                (Window)event.xclient.data.l[2] == window) {
                printf("pong\n");
                return 0;
            }
        }
        double left = deadline - Now();
        if (left <= 0)
            return 1;
        struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, (int)(left * 1000) + 1);
    }
}

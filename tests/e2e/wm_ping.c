// SPDX-License-Identifier: MIT
// Pings a window as a window manager does (_NET_WM_PING) and waits for its
// answer on the root window.
//
//   wm_ping WINDOW               one ping: prints "pong" and exits 0 once
//                                answered, or exits 1 after
//                                $WM_PING_PATIENCE seconds (default 20)
//   wm_ping WINDOW --for S       pings again as soon as each answer comes
//                                (and 5 ms later) for S seconds, then prints
//                                "pings N longest MS median MS"; exits 1 if
//                                a ping went unanswered for $WM_PING_PATIENCE
//
// The second form starts by printing "ready" once the first answer came.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static Display* display;
static Window window;
static Atom protocols;
static Atom ping;

static double Now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// Sends one ping and waits for its answer: the seconds it took, or -1.
static double Ping(double patience)
{
    double sent = Now();
    // The timestamp tells this ping's answer from any other's.
    static unsigned long count;
    unsigned long stamp = (++count * 7919 + (unsigned long)(sent * 1000)) & 0x7FFFFFFFUL;
    XEvent event;
    memset(&event, 0, sizeof event);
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
                (Window)event.xclient.data.l[2] == window)
                return Now() - sent;
        }
        double left = sent + patience - Now();
        if (left <= 0)
            return -1;
        struct pollfd fd = {ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, (int)(left * 1000) + 1);
    }
}

static int Compare(const void* a, const void* b)
{
    double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

int main(int argc, char** argv)
{
    if (argc != 2 && !(argc == 4 && strcmp(argv[2], "--for") == 0)) {
        fprintf(stderr, "usage: wm_ping WINDOW [--for SECONDS]\n");
        return 2;
    }
    window = (Window)strtoul(argv[1], NULL, 0);
    const char* given = getenv("WM_PING_PATIENCE");
    double patience = given ? atof(given) : 20.0;
    display = XOpenDisplay(NULL);
    if (display == NULL)
        return 2;
    // Qt sends its answer to the root window for StructureNotify and
    // SubstructureRedirect, other clients for SubstructureNotify.
    XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask | SubstructureNotifyMask);
    protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    ping = XInternAtom(display, "_NET_WM_PING", False);
    if (argc == 2) {
        if (Ping(patience) < 0)
            return 1;
        printf("pong\n");
        return 0;
    }

    if (Ping(patience) < 0)
        return 1;
    printf("ready\n");
    fflush(stdout);
    double end = Now() + atof(argv[3]);
    size_t n = 0, room = 1024;
    double* took = malloc(room * sizeof *took);
    while (took != NULL && Now() < end) {
        double t = Ping(patience);
        if (t < 0)
            return 1;
        if (n == room)
            took = realloc(took, (room *= 2) * sizeof *took);
        if (took == NULL)
            return 2;
        took[n++] = t;
        poll(NULL, 0, 5);
    }
    if (took == NULL || n == 0)
        return 2;
    qsort(took, n, sizeof *took, Compare);
    printf("pings %zu longest %.2f median %.2f\n", n, took[n - 1] * 1000, took[n / 2] * 1000);
    return 0;
}

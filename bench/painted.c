// SPDX-License-Identifier: MIT

/* Times a program from its exec to its window's first full picture.
 *
 *   bench_painted [--client-height H] [--probe X,Y[=RRGGBB]]... [--settle S]
 *                 [--timeout S] -- PROGRAM [ARGS...]
 *
 * It notes the monotonic clock, starts the program, prints "pid N", and
 * then looks every millisecond for a window that the window manager lists
 * for that process (_NET_CLIENT_LIST and _NET_WM_PID) and that is viewable.
 * The probes are pixels of the window's client area, which is taken to be
 * its bottom H pixels (below its menu bar); X and Y count from the client's
 * top left corner.
 *
 * With --settle S it waits S seconds after the window became viewable and
 * prints "settled" and each probe with the colour it then shows: the
 * finished picture.  Without it, it prints "painted MS" the first moment
 * every probe shows its given colour, MS being the milliseconds since just
 * before the exec, and after it "viewable MS", when the window was first
 * seen mapped.  Then it stays until the program ends (whoever ends it),
 * and exits with 0, or 1 when the picture never came within the timeout. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#define MAX_PROBES 16

struct probe {
    int x, y;
    unsigned long rgb;
    int given;
};

static struct probe probes[MAX_PROBES];
static int probeCount;
static int clientHeight = -1;
static double settleSeconds = -1;
static double timeoutSeconds = 30;

static double Now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
}

/* The window may go away or change between two requests; such errors only
 * mean "not yet" here. */
static int lastError;
static int IgnoreErrors(Display* display, XErrorEvent* error)
{
    (void)display;
    lastError = error->error_code;
    return 0;
}

static unsigned long* Cardinals(Display* display, Window window, Atom property, unsigned long* count)
{
    Atom type;
    int format;
    unsigned long after;
    unsigned char* data = NULL;
    *count = 0;
    if (XGetWindowProperty(display, window, property, 0, 4096, False, AnyPropertyType, &type, &format, count, &after,
                           &data) != Success ||
        data == NULL)
        return NULL;
    if (format != 32) {
        XFree(data);
        *count = 0;
        return NULL;
    }
    return (unsigned long*)data;
}

/* The managed window of the process, or 0. */
static Window FindWindowOf(Display* display, pid_t pid)
{
    static Atom clientList, wmPid;
    if (clientList == 0) {
        clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
        wmPid = XInternAtom(display, "_NET_WM_PID", False);
    }
    unsigned long count;
    unsigned long* clients = Cardinals(display, DefaultRootWindow(display), clientList, &count);
    Window found = 0;
    for (unsigned long i = 0; i < count && found == 0; ++i) {
        unsigned long n;
        unsigned long* owner = Cardinals(display, (Window)clients[i], wmPid, &n);
        if (owner != NULL && n == 1 && (pid_t)owner[0] == pid)
            found = (Window)clients[i];
        if (owner != NULL)
            XFree(owner);
    }
    if (clients != NULL)
        XFree(clients);
    return found;
}

/* Reads every probe; false while the window cannot be read. */
static int ReadProbes(Display* display, Window window, int height, unsigned long* rgb)
{
    int top = height - clientHeight;
    for (int i = 0; i < probeCount; ++i) {
        lastError = 0;
        XImage* image = XGetImage(display, window, probes[i].x, top + probes[i].y, 1, 1, AllPlanes, ZPixmap);
        if (image == NULL)
            return 0;
        rgb[i] = XGetPixel(image, 0, 0) & 0xFFFFFF;
        XDestroyImage(image);
        if (lastError != 0)
            return 0;
    }
    return 1;
}

static void Usage(void)
{
    fprintf(stderr, "usage: bench_painted --client-height H [--probe X,Y[=RRGGBB]]... [--settle S] [--timeout S]"
                    " -- PROGRAM [ARGS...]\n");
    exit(2);
}

static void ParseProbe(const char* text)
{
    if (probeCount == MAX_PROBES)
        Usage();
    struct probe* p = &probes[probeCount++];
    char* end;
    p->x = (int)strtol(text, &end, 10);
    if (*end != ',')
        Usage();
    p->y = (int)strtol(end + 1, &end, 10);
    if (*end == '=') {
        p->rgb = strtoul(end + 1, &end, 16);
        p->given = 1;
    }
    if (*end != '\0')
        Usage();
}

/* Watches the window until it is painted (or settled); 0 on success. */
static int Watch(Display* display, pid_t pid, double start)
{
    Window window = 0;
    double viewableAt = 0;
    unsigned long rgb[MAX_PROBES];
    while (Now() - start < timeoutSeconds) {
        if (window == 0)
            window = FindWindowOf(display, pid);
        XWindowAttributes attributes;
        lastError = 0;
        if (window != 0 && XGetWindowAttributes(display, window, &attributes) && lastError == 0 &&
            attributes.map_state == IsViewable) {
            if (viewableAt == 0)
                viewableAt = Now();
            if (settleSeconds >= 0) {
                if (Now() - viewableAt >= settleSeconds && ReadProbes(display, window, attributes.height, rgb)) {
                    printf("settled");
                    for (int i = 0; i < probeCount; ++i)
                        printf(" %d,%d=%06lx", probes[i].x, probes[i].y, rgb[i]);
                    printf("\n");
                    return 0;
                }
            } else if (ReadProbes(display, window, attributes.height, rgb)) {
                int all = 1;
                for (int i = 0; i < probeCount && all; ++i)
                    all = rgb[i] == probes[i].rgb;
                if (all) {
                    printf("painted %.1f viewable %.1f\n", (Now() - start) * 1000.0, (viewableAt - start) * 1000.0);
                    return 0;
                }
            }
        }
        usleep(1000);
    }
    printf("timeout\n");
    return 1;
}

int main(int argc, char** argv)
{
    int i = 1;
    for (; i < argc && strcmp(argv[i], "--") != 0; ++i) {
        if (i + 1 >= argc)
            Usage();
        if (strcmp(argv[i], "--client-height") == 0)
            clientHeight = atoi(argv[++i]);
        else if (strcmp(argv[i], "--probe") == 0)
            ParseProbe(argv[++i]);
        else if (strcmp(argv[i], "--settle") == 0)
            settleSeconds = atof(argv[++i]);
        else if (strcmp(argv[i], "--timeout") == 0)
            timeoutSeconds = atof(argv[++i]);
        else
            Usage();
    }
    if (i + 1 >= argc || clientHeight < 0 || probeCount == 0)
        Usage();
    for (int k = 0; k < probeCount; ++k)
        if (settleSeconds < 0 && !probes[k].given)
            Usage();
    char** program = argv + i + 1;

    /* Connected before the start, so that connecting costs the program
     * nothing. */
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "bench_painted: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(IgnoreErrors);
    fcntl(ConnectionNumber(display), F_SETFD, FD_CLOEXEC);

    double start = Now();
    pid_t pid = fork();
    if (pid < 0) {
        perror("fork");
        return 2;
    }
    if (pid == 0) {
        execvp(program[0], program);
        perror(program[0]);
        _exit(127);
    }
    printf("pid %d\n", (int)pid);
    fflush(stdout);
    int result = Watch(display, pid, start);
    fflush(stdout);
    XCloseDisplay(display);
    /* The caller measures the running program further and ends it. */
    while (waitpid(pid, NULL, 0) < 0 && errno == EINTR) {
    }
    return result;
}

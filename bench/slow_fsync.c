// SPDX-License-Identifier: MIT
// A slow disk for the save benchmark, loaded into the program with
// LD_PRELOAD: every fsync takes $SLOW_FSYNC_MS milliseconds (default 300)
// more than the disk needs.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <time.h>

int fsync(int fd)
{
    static int (*real)(int);
    if (real == NULL)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    const char* given = getenv("SLOW_FSYNC_MS");
    long ms = given ? atol(given) : 300;
    struct timespec delay = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&delay, &delay) != 0) {
    }
    return real(fd);
}

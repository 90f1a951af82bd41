// SPDX-License-Identifier: MIT
// A stand-in for a slow disk, preloaded into a process by a test: every
// flush to the disk waits until the file named by SLOW_FLUSH_GATE exists,
// so the test holds a save between its writes and its rename for as long as
// it needs, and lets it go by making that file.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

extern "C" int fsync(int fd)
{
    static auto real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    if (const char* gate = getenv("SLOW_FLUSH_GATE")) {
        struct stat st;
        while (stat(gate, &st) != 0)
            usleep(1000);
    }
    return real(fd);
}

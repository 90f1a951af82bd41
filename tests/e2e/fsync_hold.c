// SPDX-License-Identifier: MIT
// Loaded into the program (LD_PRELOAD) by the slow-disk test: every fsync
// of a file or folder under $FSYNC_HOLD_UNDER is held until the test says
// how it ends.  The flush names what it flushes on $FSYNC_HOLD_REPORT, one
// line ("file PATH" or "folder PATH"), and then reads one byte from
// $FSYNC_HOLD_CONTROL: 'o' flushes and returns what the flush returns, 'f'
// fails with EIO.  Other flushes are passed through.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static int report = -1;
static int control = -1;

static int (*real_fsync(void))(int)
{
    static int (*real)(int);
    if (real == NULL)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    return real;
}

// The path fd names, when it lies under the held folder.
static int HeldPath(int fd, char* path, size_t size)
{
    const char* under = getenv("FSYNC_HOLD_UNDER");
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, path, size - 1);
    if (under == NULL || n <= 0)
        return 0;
    path[n] = '\0';
    size_t length = strlen(under);
    return strncmp(path, under, length) == 0 && (path[length] == '/' || path[length] == '\0');
}

int fsync(int fd)
{
    char path[PATH_MAX];
    if (!HeldPath(fd, path, sizeof path))
        return real_fsync()(fd);
    struct stat st;
    const char* kind = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? "folder" : "file";
    pthread_mutex_lock(&lock);
    if (report < 0)
        report = open(getenv("FSYNC_HOLD_REPORT"), O_WRONLY | O_CLOEXEC);
    if (control < 0)
        control = open(getenv("FSYNC_HOLD_CONTROL"), O_RDONLY | O_CLOEXEC);
    char line[PATH_MAX + 16];
    int length = snprintf(line, sizeof line, "%s %s\n", kind, path);
    char answer = 'f';
    if (report < 0 || control < 0 || write(report, line, (size_t)length) != length || read(control, &answer, 1) != 1)
        answer = 'f';
    pthread_mutex_unlock(&lock);
    if (answer == 'o')
        return real_fsync()(fd);
    errno = EIO;
    return -1;
}

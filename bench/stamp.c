// SPDX-License-Identifier: MIT

/* The program that the launch benchmark has the scheduler start: the first
 * thing it does is read the monotonic clock, and it appends that reading in
 * nanoseconds to the file named by its first argument, after the tag given
 * as its second, as one line "TAG NANOSECONDS". */
#include <fcntl.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (argc < 3)
        return 2;
    char line[128];
    int length = snprintf(line, sizeof line, "%s %lld\n", argv[2], (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
    if (length <= 0 || length >= (int)sizeof line)
        return 2;
    /* One write to a file opened for appending: lines of starts that
     * overlap never mix. */
    int fd = open(argv[1], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return 1;
    int ok = write(fd, line, (size_t)length) == length;
    close(fd);
    return ok ? 0 : 1;
}

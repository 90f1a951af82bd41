// SPDX-License-Identifier: MIT

// The time zone of the program's tests.  The program reads the local time
// through the C library, which takes the zone from TZ; a test that sets the
// clock names its zone as well, so that it sees the same local time on any
// machine.
#pragma once

#include <cstdlib>
#include <ctime>

inline void UseTimeZone(const char* zone = "UTC")
{
    setenv("TZ", zone, 1);
    tzset();
}

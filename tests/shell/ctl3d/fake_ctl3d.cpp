// SPDX-License-Identifier: MIT

// A 3-D controls library of the tests' own, built as "ctl3d.dll" beside a
// test executable: every routine writes its call into a log that the test
// reads back.  Built once with all six routines and once without
// CTL3DCOLORCHANGE.
#include <cstdint>
#include <cstdio>
#include <string>

namespace {
std::string calls;

void Log(const char* name, long a = -1, long b = -1, long c = -1)
{
    char line[96];
    if (c != -1)
        snprintf(line, sizeof line, "%s(%ld,%ld,%ld)\n", name, a, b, c);
    else if (a != -1)
        snprintf(line, sizeof line, "%s(%ld)\n", name, a);
    else
        snprintf(line, sizeof line, "%s()\n", name);
    calls += line;
}
}  // namespace

extern "C" {

const char* FakeCtl3dCalls()
{
    return calls.c_str();
}

void FakeCtl3dClear()
{
    calls.clear();
}

int16_t CTL3DREGISTER(uint16_t instance)
{
    Log("register", instance);
    return 1;
}

int16_t CTL3DUNREGISTER(uint16_t instance)
{
    Log("unregister", instance);
    return 7;
}

int16_t CTL3DAUTOSUBCLASS(uint16_t instance)
{
    Log("autosubclass", instance);
    return 1;
}

int16_t CTL3DSUBCLASSCTL(uint16_t hwnd)
{
    Log("subclassctl", hwnd);
    return 1;
}

// The brush it answers with: a stock object's handle that the layer knows.
uint16_t CTL3DCTLCOLOREX(uint16_t message, uint16_t wParam, intptr_t lParam)
{
    Log("ctlcolorex", message, (long)(lParam >> 16 & 0xFFFF), wParam != 0);
    return FAKE_CTL3D_BRUSH;
}

#ifndef FAKE_CTL3D_PARTIAL
int16_t CTL3DCOLORCHANGE()
{
    Log("colorchange");
    return 1;
}
#endif
}

// SPDX-License-Identifier: MIT

#include "shell/ctl3d.h"

// Looks the library's routines up once, keeps them in a table and has each wrapper call through
// its own slot, cast to the matching signature. Ctl3dLoad has to come first, since the slots are
// null before it. Ctl3dUnload empties the table, so later calls yield 0 again.
typedef BOOL (*InstanceRoutine)(HINSTANCE);
typedef BOOL (*ControlRoutine)(HWND);
typedef HBRUSH (*ColorRoutine)(UINT, WPARAM, LPARAM);
typedef BOOL (*PlainRoutine)();

enum { Register, Unregister, AutoSubclass, SubclassCtl, CtlColorEx, ColorChange, RoutineCount };

// The export names, indexed as above.
static const char* const RoutineNames[RoutineCount] = {
    "CTL3DREGISTER", "CTL3DUNREGISTER", "CTL3DAUTOSUBCLASS", "CTL3DSUBCLASSCTL", "CTL3DCTLCOLOREX", "CTL3DCOLORCHANGE",
};

static HINSTANCE ctl3dLibrary;               // the library, 0 while absent
static FARPROC ctl3dRoutines[RoutineCount];  // each routine, or null where missing

BOOL Ctl3dLoad(HINSTANCE instance)
{
    // Without this mode a missing library would bring up a system error box; the previous mode
    // returns right after the attempt.
    UINT previousMode = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    HINSTANCE library = LoadLibrary("ctl3d.dll");
    SetErrorMode(previousMode);
    // In 16-bit Windows a result up to 32 is an error code, not a handle.
    if (library <= 32)
        return 0;
    ctl3dLibrary = library;
    // A missing export leaves null in its slot, which disables that wrapper alone.
    for (int i = 0; i < RoutineCount; ++i)
        ctl3dRoutines[i] = GetProcAddress(ctl3dLibrary, RoutineNames[i]);
    if (ctl3dRoutines[Register] == NULL)
        return 0;
    return ((InstanceRoutine)ctl3dRoutines[Register])(instance);
}

BOOL Ctl3dUnload(HINSTANCE instance)
{
    if (ctl3dLibrary == 0 || ctl3dRoutines[Unregister] == NULL)
        return 0;
    // Unregistering must come before FreeLibrary, because the routine's code lives in the library.
    BOOL result = ((InstanceRoutine)ctl3dRoutines[Unregister])(instance);
    FreeLibrary(ctl3dLibrary);
    ctl3dLibrary = 0;
    for (FARPROC& routine : ctl3dRoutines)
        routine = NULL;
    return result;
}

BOOL Ctl3dAutoSubclass(HINSTANCE instance)
{
    if (ctl3dLibrary == 0 || ctl3dRoutines[AutoSubclass] == NULL)
        return 0;
    return ((InstanceRoutine)ctl3dRoutines[AutoSubclass])(instance);
}

BOOL Ctl3dSubclassCtl(HWND control)
{
    if (ctl3dLibrary == 0 || ctl3dRoutines[SubclassCtl] == NULL)
        return 0;
    return ((ControlRoutine)ctl3dRoutines[SubclassCtl])(control);
}

HBRUSH Ctl3dCtlColorEx(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (ctl3dLibrary == 0 || ctl3dRoutines[CtlColorEx] == NULL)
        return 0;
    return ((ColorRoutine)ctl3dRoutines[CtlColorEx])(message, wParam, lParam);
}

BOOL Ctl3dColorChange()
{
    if (ctl3dLibrary == 0 || ctl3dRoutines[ColorChange] == NULL)
        return 0;
    return ((PlainRoutine)ctl3dRoutines[ColorChange])();
}

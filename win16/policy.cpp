// SPDX-License-Identifier: MIT

// The core's side of the desktop interface (desktop_impl.h): the policy in
// force, and what the core does with no desktop behind it.  This file calls
// nothing of the desktop's, so that the core links, and can be tested,
// without it.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QWidget>

#include "win16/desktop_impl.h"
#include "win16/window_impl.h"

namespace win16::desktop {
namespace {

HWND NoOtherWindow(LPCSTR, LPCSTR)
{
    return 0;
}

bool NotOtherWindow(HWND)
{
    return false;
}

void AskQtToMinimize(WindowRecord* w)
{
    // Marked first: Qt reports the new state from inside the call.
    w->minimized = true;
    w->frame->showMinimized();
}

bool NothingStandsIn(const WindowRecord*)
{
    return false;
}

void NoStandIn(WindowRecord*) { }

void NoFrame(HWND) { }

void RefuseDrag(QDragEnterEvent* e)
{
    e->ignore();
}

void RefuseDrop(HWND, QDropEvent* e)
{
    e->ignore();
}

void ShownAsItShowsItself(const startminimized::Started&) { }

bool AwaitsNothing(const WindowRecord*)
{
    return false;
}

const Policy kBare = {NoOtherWindow, NotOtherWindow, AskQtToMinimize, NothingStandsIn,      NoStandIn,
                      NoFrame,       RefuseDrag,     RefuseDrop,      ShownAsItShowsItself, AwaitsNothing};

const Policy* current = &kBare;

}  // namespace

const Policy& Current()
{
    return *current;
}

const Policy& Bare()
{
    return kBare;
}

void Use(const Policy& policy)
{
    current = &policy;
}

}  // namespace win16::desktop

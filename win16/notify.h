// SPDX-License-Identifier: MIT
// Desktop notices: a short message that the desktop shows beside whatever
// the user is doing, through the freedesktop notification service on the
// session bus, as every Linux desktop provides.  The program never waits for
// one: no box to answer, no reply to wait for.
//
// ShowNotice(hwnd, summary, body) shows a notice of window hwnd's program,
// carrying that window's icon and its caption as the program's name.  The
// summary is one line; the body's lines are separated by '\n'.  All texts
// are CP932.  It returns at once: the bus is reached, the first time, only
// now, and the notice shows when the service takes it.  A notice shown while
// the program's last one is still open takes its place rather than stacking
// beside it.  Where no notification service answers, the summary and each
// line of the body go to standard error instead (the desktop's session log),
// one line each, and the program goes on.
//
// NoticeOpen() is TRUE while the last notice may still be on the desktop:
// from ShowNotice until the user or the service closes it, or the service
// cannot be reached.
#pragma once

#include "win16/types.h"

void ShowNotice(HWND hwnd, LPCSTR summary, LPCSTR body);
BOOL NoticeOpen();

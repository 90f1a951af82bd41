// SPDX-License-Identifier: MIT

// The profile file: the 30 entries and the user settings, kept in one binary
// file beside the executable, read once at start-up and rewritten whole after
// every confirmed change.
#pragma once

#include "win16/win16.h"

// Size of the buffer that MakeProfilePath fills.
constexpr int ProfilePathSize = 260;

// Fills buffer (ProfilePathSize bytes) with the module's full file name with
// its extension replaced by extension ("INI" when it is null).  The buffer is
// left empty when the module's name cannot be had or the result does not fit.
void MakeProfilePath(HINSTANCE instance, LPSTR buffer, LPCSTR extension);

// Fills RegistTable and ProfileSettings from the profile file.  A missing
// file gives an empty table and the default settings; a damaged one is
// reported, the table is cleared and a quit request is posted.
void LoadProfile();

// Writes the profile file, offering the user to retry while it fails.  The
// old file stays intact until the new one is complete on disk.
void SaveProfile();

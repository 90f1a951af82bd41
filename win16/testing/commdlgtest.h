// SPDX-License-Identifier: MIT

// Test support for the common dialogs (open-file and colour): answering the
// real dialogs while they are open.
//
// A test calls these from its modal handler when the handler is asked about
// a loop of kind OpenFileName or ChooseColor.  Each acts on the Qt dialog
// that is open at the time, the way the user would, and returns false when
// there is none or the action cannot be done.
#pragma once

#include <string>
#include <vector>

#include "win16/types.h"

namespace win16test {

// ---- the open-file dialog ----

// Selects the file (a CP932 path, absolute) and accepts the dialog.  False
// when the file does not exist and the dialog takes only existing files.
bool ChooseFile(const std::string& cp932Path);
// The same for a path as the file system spells it (UTF-8), for names that
// CP932 cannot write.
bool ChooseFileByNativePath(const std::string& utf8Path);
// The names of the files (not the folders) that the dialog lists in its
// folder, sorted, in UTF-8.  Waits until the dialog has read the folder.
std::vector<std::string> FilesShown();
// Picks the filter at index (0 for the first the dialog offers), as the user
// picks it from the list of file types.
bool SelectFileFilter(int index);

// ---- the colour dialog ----

// Sets the current colour and accepts the dialog.
bool ChooseColorValue(COLORREF color);
// Defines custom colour index (0 to 15) as the user does: picks that place
// in the custom colours, sets the colour and adds it.  The current colour is
// then color.
bool SetCustomColorInDialog(int index, COLORREF color);
// The colour the dialog shows as its current one.
bool ShownColor(COLORREF* color);
// The colour that the dialog shows at custom place index, read from its
// pixels.
bool ShownCustomColor(int index, COLORREF* color);

// ---- both ----

// Cancels whichever common dialog is open.
bool CancelCommonDialog();

// Points Qt's settings (where Qt keeps its own copy of the custom colours
// and the file dialog's state) at a fresh temporary folder that goes when
// the run ends, so that tests neither read nor change the user's.  Call it
// before the first common dialog opens; later calls do nothing.
void UseTemporaryQtSettings();

}  // namespace win16test

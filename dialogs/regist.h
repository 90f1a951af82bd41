// The entry editor: the modal dialog "Regist" in which the user adds a new
// schedule entry or changes one.  It works on a scratch copy and writes the
// slot only when OK finds the input sound; sorting, refilling the list and
// saving are left to the main window, which learns from the result whether
// the slot was written.
#pragma once

#include "win16/win16.h"

// What the main window hands to the editor before it runs it.
extern int16_t editMode;  // 1: add a new entry; any other value: edit the entry in editSlot
extern int16_t editSlot;  // the slot the editor fills: a free one to add, the selected one to edit
extern BOOL dropPending;  // not 0 while a file dropped on the main window waits to become the program
extern HDROP dropHandle;  // the drop that goes with dropPending; the editor releases it

// Runs the editor with owner as its owner.  Returns editSlot when OK wrote
// the entry, and -1 when it ended without writing or could not be opened.
int16_t RunRegistDialog(HINSTANCE instance, HWND owner);
BOOL REGISTWNDPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

void InitRegistDialog(HWND hDlg);
void TakeDroppedFile(HWND hDlg, HDROP hDrop);
void ShowTwoDigits(HWND hDlg, int itemId, int16_t value);
void StepHourMinute(HWND hDlg, int scrollCode, HWND scrollBar);
// The hour and the minute edit, subclassed: their arrow keys step them.
LRESULT TIMEEDITWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void ToggleTimeSignal(HWND hDlg);
BOOL StoreRegistEntry(HWND hDlg);
void SetTimeToNow(HWND hDlg);
BOOL BrowseForProgram(HWND hDlg);

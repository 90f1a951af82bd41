// SPDX-License-Identifier: MIT

// The common dialogs: opening a file and choosing a colour.
//
// Both are Qt's own dialogs (the same on every desktop), modal to their
// owner, and run in the layer's modal loop like a dialog box, so that posted
// messages and timers keep reaching the program's windows while they are
// open.  Texts in the records are CP932, paths included.
#pragma once

#include "win16/types.h"

// ---- open file ----

#define OFN_READONLY 0x00000001L
#define OFN_OVERWRITEPROMPT 0x00000002L
#define OFN_HIDEREADONLY 0x00000004L
#define OFN_NOCHANGEDIR 0x00000008L
#define OFN_SHOWHELP 0x00000010L
#define OFN_ENABLEHOOK 0x00000020L
#define OFN_ENABLETEMPLATE 0x00000040L
#define OFN_ENABLETEMPLATEHANDLE 0x00000080L
#define OFN_NOVALIDATE 0x00000100L
#define OFN_ALLOWMULTISELECT 0x00000200L
#define OFN_EXTENSIONDIFFERENT 0x00000400L
#define OFN_PATHMUSTEXIST 0x00000800L
#define OFN_FILEMUSTEXIST 0x00001000L
#define OFN_CREATEPROMPT 0x00002000L
#define OFN_SHAREAWARE 0x00004000L
#define OFN_NOREADONLYRETURN 0x00008000L
#define OFN_NOTESTFILECREATE 0x00010000L

struct OPENFILENAME {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    // Pairs of strings, a description and its patterns separated by ';',
    // ended by an empty string: "Programs\0*.exe;*.com\0All files\0*.*\0\0".
    LPCSTR lpstrFilter;
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;  // 1 for the first pair; 0: the custom filter, or the first pair without one
    LPSTR lpstrFile;     // in: a file name to start with, or ""; out: the chosen full path
    DWORD nMaxFile;      // bytes of lpstrFile, its 0 byte included
    LPSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    UINT nFileOffset;     // where the file name starts in lpstrFile
    UINT nFileExtension;  // where its extension starts (past the '.'), or its 0 byte
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    UINT (*lpfnHook)(HWND, UINT, WPARAM, LPARAM);
    LPCSTR lpTemplateName;
};
typedef OPENFILENAME* LPOPENFILENAME;

// Shows the folder lpstrInitialDir (the current directory without one) with
// the files that the filter in force lets through; patterns are matched
// without regard to case, "*.*" matches every file, and a filter with
// "*.exe" also shows the files that may be executed, which is what a program
// is here.  Folders always show.  With OFN_FILEMUSTEXIST only an existing
// file can be chosen.  There is no read-only box, with or without
// OFN_HIDEREADONLY.
//
// TRUE: a file was chosen and lpstrFile holds its full path (lpstrFileTitle,
// when given, its name alone).  FALSE: the user cancelled
// (CommDlgExtendedError 0), or the record asks for what is not offered here
// (hooks, templates, several files), or the chosen path does not fit
// nMaxFile or cannot be written in CP932 (the user is told so in a message
// box first).  The current directory does not change.
BOOL GetOpenFileName(OPENFILENAME* ofn);

// ---- choose colour ----

#define CC_RGBINIT 0x00000001L
#define CC_FULLOPEN 0x00000002L
#define CC_PREVENTFULLOPEN 0x00000004L
#define CC_SHOWHELP 0x00000008L
#define CC_ENABLEHOOK 0x00000010L
#define CC_ENABLETEMPLATE 0x00000020L
#define CC_ENABLETEMPLATEHANDLE 0x00000040L

struct CHOOSECOLOR {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;      // 0x00BBGGRR
    COLORREF* lpCustColors;  // 16 colours, read when the picker opens, written when it closes
    DWORD Flags;
    LPARAM lCustData;
    UINT (*lpfnHook)(HWND, UINT, WPARAM, LPARAM);
    LPCSTR lpTemplateName;
};
typedef CHOOSECOLOR* LPCHOOSECOLOR;

// Starts on rgbResult with CC_RGBINIT (on black without it) and shows the
// 16 custom colours of lpCustColors.  Custom colours that the user adds go
// back into lpCustColors when the picker closes, whether it was accepted or
// cancelled.  Qt's picker always shows its full form, so CC_FULLOPEN and
// CC_PREVENTFULLOPEN change nothing.  TRUE with rgbResult set when the user
// accepted a colour; FALSE when cancelled.
BOOL ChooseColor(CHOOSECOLOR* cc);

// ---- errors ----

#define CDERR_DIALOGFAILURE 0xFFFF
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_NOTEMPLATE 0x0003
#define CDERR_NOHOOK 0x000B
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003

// Why the last common dialog returned FALSE; 0 when the user cancelled it.
DWORD CommDlgExtendedError();

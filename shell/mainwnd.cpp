// SPDX-License-Identifier: MIT

// The main window's procedure and its commands.  Every change the user
// confirms goes the same road: the table is sorted, the list refilled and the
// profile file saved, and the changed line is selected.
#include "shell/mainwnd.h"

#include <cstdio>
#include <cstring>

#include "dialogs/about.h"
#include "dialogs/regist.h"
#include "dialogs/signalsettings.h"
#include "dialogs/timeout.h"
#include "resources/ids.h"
#include "schedule/entry.h"
#include "schedule/order.h"
#include "schedule/profile.h"
#include "shell/app.h"
#include "shell/ctl3d.h"
#include "watch/watch.h"

// Builds the window's controls from a table, turns commands into changes of RegistTable and runs
// the watch timer. Messages enter at MAINWNDPROC; buttons, menu items, double-clicks and dropped
// files all end in OnCommand, which picks the action. The editor is told what to do through the
// globals editMode, editSlot, dropPending and dropHandle, so they are set before it opens. List
// lines carry their slot number as item data, and the list is refilled after each sort because
// sorting moves entries between slots.
HWND hList;
HWND hCountLabel;
HWND hAddButton;
HWND hEditButton;
HWND hDeleteButton;
HWND hWatchButton;
HBRUSH hWhiteBrush;
HBRUSH hGrayBrush;

// The product is cut to an unsigned 16-bit value before the division, so units must not be
// negative and units times base unit must stay below 65536. Fractions are dropped: with baseUnitX
// 8, x = 140 gives 1120 / 4 = 280 pixels, and with 9, a width of 17 gives 153 / 4 = 38.
void DluRect(DluBox* rect, int16_t x, int16_t y, int16_t width, int16_t height)
{
    rect->left = (int16_t)((WORD)(x * baseUnitX) / 4);
    rect->top = (int16_t)((WORD)(y * baseUnitY) / 8);
    rect->width = (int16_t)((WORD)(width * baseUnitX) / 4);
    rect->height = (int16_t)((WORD)(height * baseUnitY) / 8);
}

// How a control's place is given: all in dialog units; in units but with a
// height in pixels; or in pixels as a rule across the client area, whose
// width is clientWidth and the control's width more, standing at its y from
// the client area's top or from the list's top.
enum Placing { InUnits, UnitsWithPixelHeight, RuleFromTop, RuleFromList };

// One row of the control table. The meaning of x, y, width and height depends on placing, so the
// same number can be units in one row and pixels in another.
struct MainControl {
    LPCSTR className;
    LPCSTR text;
    int16_t id;
    DWORD style;
    Placing placing;
    int16_t x, y, width, height;
    bool threeD;   // handed to the 3-D library's per-control subclassing
    HWND* handle;  // where the handle is kept, if anywhere
};

// The list starts 16 units down; the rule above it stands 4 pixels higher.
static const int16_t ListTopUnits = 16;

// Controls are created in this order. Places given in units must fit the client area of 196 by 104
// units that ComputeGeometry sets. Rows with id -1 are reached through their handle, if at all.
static const MainControl MainControls[] = {
    {"static", "時間", -1, SS_LEFT, InUnits, 8, 4, 17, 8, true, nullptr},
    {"static", "曜", -1, SS_LEFT, InUnits, 32, 4, 9, 8, true, nullptr},
    {"static", "タイトル", -1, SS_LEFT, InUnits, 48, 4, 33, 8, true, nullptr},
    {"static", "--/--", -1, SS_RIGHT, InUnits, 104, 4, 28, 8, true, &hCountLabel},
    {"button", "追加(&A)...", IDC_ADD, BS_PUSHBUTTON, InUnits, 140, 20, 50, 15, false, &hAddButton},
    {"button", "編集(&E)...", IDC_EDIT, BS_PUSHBUTTON, InUnits, 140, 38, 50, 15, false, &hEditButton},
    {"button", "削除(&D)", IDC_DELETE, BS_PUSHBUTTON, InUnits, 140, 56, 50, 15, false, &hDeleteButton},
    {"button", "▼監視(&S)", IDC_WATCH, BS_DEFPUSHBUTTON, InUnits, 140, 80, 50, 15, false, &hWatchButton},
    {"listbox", "", IDC_LIST, WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_USETABSTOPS | LBS_DISABLENOSCROLL, InUnits, 8,
     ListTopUnits, 124, 80, true, &hList},
    {"static", "", -1, SS_BLACKRECT, RuleFromTop, 0, 0, 0, 1, true, nullptr},
    {"static", "", -1, SS_BLACKRECT, RuleFromList, 0, -4, 1, 2, true, nullptr},
    {"static", "", -1, SS_BLACKRECT, UnitsWithPixelHeight, 142, 75, 46, 2, true, nullptr},
};

// Turns a row's placing into pixels. A rule's width is added to clientWidth, so 0 spans the client
// area exactly and 1 goes a pixel beyond it. For RuleFromList, y counts from the list's top: with
// baseUnitY 16 the list starts at 16 * 16 / 8 = 32, and y = -4 puts the rule at 28.
static DluBox PlaceOf(const MainControl& c)
{
    DluBox box;
    if (c.placing == RuleFromTop || c.placing == RuleFromList) {
        box = DluBox{c.x, c.y, (int16_t)(clientWidth + c.width), c.height};
        if (c.placing == RuleFromList) {
            DluBox list;
            DluRect(&list, 0, ListTopUnits, 0, 0);
            box.top = (int16_t)(list.top + c.y);
        }
        return box;
    }
    DluRect(&box, c.x, c.y, c.width, c.height);
    if (c.placing == UnitsWithPixelHeight)
        box.height = c.height;
    return box;
}

// Runs inside WM_CREATE, so the base units, clientWidth and RegistTable must be ready before the
// main window is created.
void CreateMainControls(HWND hwnd)
{
    for (const MainControl& c : MainControls) {
        DluBox box = PlaceOf(c);
        HWND control = CreateWindow(c.className, c.text, WS_CHILD | WS_VISIBLE | c.style, box.left, box.top, box.width,
                                    box.height, hwnd, (HMENU)(WORD)c.id, hInstance, NULL);
        // The handles have to be stored in this loop, as the list and button handles are used
        // right after it.
        if (c.handle)
            *c.handle = control;
        if (c.threeD)
            Ctl3dSubclassCtl(control);
    }
    editMode = 1;
    editSlot = 0;
    // Tab stops count in dialog units from the list's left edge. The list stands at x = 8, so 24
    // and 40 put the columns at 32 and 48, just under their labels; move the labels and these
    // together.
    static const int16_t tabStops[2] = {24, 40};
    SendMessage(hList, LB_SETTABSTOPS, 2, (LPARAM)tabStops);
    // No entry has to be followed here, so the position that the sort returns is ignored.
    SortRegistTable(0);
    FillRegistList();
    SendMessage(hList, LB_SETCURSEL, 0, 0);
    SetFocus(hWatchButton);
}

// watchInterval is in seconds and SetTimer takes milliseconds, so 30 becomes 30000. Setting the
// same timer id again replaces the running timer.
static void StartWatchTimer(HWND hwnd)
{
    SetTimer(hwnd, WatchTimer, (UINT)(ProfileSettings.watchInterval * 1000), NULL);
}

// Gives LB_ERR when no line is selected, which callers check before using it as a line.
static int16_t SelectedLine()
{
    return (int16_t)SendMessage(hList, LB_GETCURSEL, 0, 0);
}

// The editor's round: the watch stops while an entry is edited, and a
// confirmed entry is sorted into place, shown, saved and selected.
static void RunEditorCycle(HWND hwnd, int16_t keySlot)
{
    KillTimer(hwnd, WatchTimer);
    // A result of -1 means nothing was confirmed, so table, list, file and selection stay as they
    // were.
    if (RunRegistDialog(hInstance, hwnd) != -1) {
        // The sort may move the entry to another slot; the returned position tells which line to
        // select after the refill.
        int16_t position = SortRegistTable(keySlot);
        FillRegistList();
        SaveProfile();
        SendMessage(hList, LB_SETCURSEL, (WPARAM)position, 0);
    }
    // Restarted on both paths, or the watch would stay off after a cancelled edit.
    StartWatchTimer(hwnd);
}

// Clears only the record of the drop; releasing its memory is the work of DragFinish.
static void ForgetDrop()
{
    dropPending = 0;
    dropHandle = 0;
}

static void AddEntry(HWND hwnd)
{
    int16_t slot = FindFreeSlot();
    if (slot == -1) {
        // The editor does not open when the table is full, so a pending drop is released here
        // before its handle is forgotten.
        MessageBox(hwnd, "これ以上は登録できません", AppTitle, MB_OK);
        if (dropPending)
            DragFinish(dropHandle);
        ForgetDrop();
        return;
    }
    // RunRegistDialog receives only the instance and the owner, so mode and slot must be in place
    // before the call. Mode 1 adds, 0 edits.
    editMode = 1;
    editSlot = slot;
    RunEditorCycle(hwnd, slot);
    // Done whether or not the user confirmed, so that the next Add does not start with an old
    // drop.
    ForgetDrop();
    SetFocus(hAddButton);
}

static void EditEntry(HWND hwnd)
{
    int16_t line = SelectedLine();
    if (line != LB_ERR) {
        editMode = 0;
        // The slot comes from the line's item data, which FillRegistList has to keep in step with
        // the table.
        editSlot = (int16_t)SendMessage(hList, LB_GETITEMDATA, (WPARAM)line, 0);
        RunEditorCycle(hwnd, line);
    }
    SetFocus(hEditButton);
}

static void DeleteEntry(HWND hwnd)
{
    int16_t line = SelectedLine();
    if (line == LB_ERR) {
        SetFocus(hDeleteButton);
        return;
    }
    int16_t slot = (int16_t)SendMessage(hList, LB_GETITEMDATA, (WPARAM)line, 0);
    RegistEntry* entry = &RegistTable[slot];
    // One byte more than the field, for the terminating zero.
    char title[TitleWidth + 1];
    CopyField(title, entry->title, TitleWidth);
    char question[256];
    snprintf(question, sizeof question, "%02d:%02d %s %s\n\n上記の登録を削除しますか？", entry->hour, entry->minute,
             DayName(entry->day), title);
    if (MessageBox(hwnd, question, AppTitle, MB_YESNO) == IDYES) {
        // An entry of zeros is a free slot. The sort, refill and save must follow, or the list
        // would still show the deleted entry.
        memset(entry, 0, sizeof *entry);
        SortRegistTable(0);
        FillRegistList();
        SaveProfile();
        int16_t count = (int16_t)SendMessage(hList, LB_GETCOUNT, 0, 0);
        if (count > 0)
            SendMessage(hList, LB_SETCURSEL, (WPARAM)(line < count ? line : count - 1), 0);
    }
    SetFocus(hDeleteButton);
}

// The settings dialogs run with the watch and the drops stopped.
static void RunSettings(HWND hwnd, void (*run)(HINSTANCE, HWND))
{
    // A drop accepted now would open the editor through OnDropFiles while the settings dialog is
    // still up.
    DragAcceptFiles(hwnd, FALSE);
    KillTimer(hwnd, WatchTimer);
    run(hInstance, hwnd);
    // Starting the timer afresh also puts a changed interval into effect.
    StartWatchTimer(hwnd);
    DragAcceptFiles(hwnd, TRUE);
}

// Only drops are held back here; the watch timer keeps running.
static void ShowAbout(HWND hwnd)
{
    DragAcceptFiles(hwnd, FALSE);
    RunAboutDialog(hInstance, hwnd);
    DragAcceptFiles(hwnd, TRUE);
}

static void OnCommand(HWND hwnd, WPARAM id, LPARAM lParam)
{
    switch (id) {
    case IDC_ADD: AddEntry(hwnd); break;
    case IDC_EDIT: EditEntry(hwnd); break;
    case IDC_DELETE: DeleteEntry(hwnd); break;
    // Minimizing is what starts the watch, because WM_TIMER is acted on only while the window is
    // an icon.
    case IDC_WATCH: SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, 0); break;
    case IDC_LIST:
        // In 16-bit Windows the high word of lParam holds the notification code; the list's other
        // notifications are ignored.
        if (HIWORD(lParam) == LBN_DBLCLK)
            SendMessage(hwnd, WM_COMMAND, IDC_EDIT, 0);
        break;
    case IDM_ABOUT: ShowAbout(hwnd); break;
    case IDM_INTERVAL: RunSettings(hwnd, RunTimeoutDialog); break;
    case IDM_SIGNAL: RunSettings(hwnd, RunSignalSettingsDialog); break;
    case IDM_EXIT: PostQuitMessage(0); break;
    default: break;
    }
}

static LRESULT OnCreate(HWND hwnd)
{
    CreateMainControls(hwnd);
    DragAcceptFiles(hwnd, TRUE);
    StartWatchTimer(hwnd);
    // A drop can be recorded before the window exists. The command is posted, not sent, so the
    // editor opens from the message loop once creation is over.
    if (dropPending)
        PostMessage(hwnd, WM_COMMAND, IDC_ADD, 0);
    hWhiteBrush = CreateSolidBrush(RGB(0xFF, 0xFF, 0xFF));
    hGrayBrush = CreateSolidBrush(RGB(0xC0, 0xC0, 0xC0));
    return 0;
}

// Posting the quit message here ends the loop in WinMain, whichever way the window was closed.
static void OnDestroy(HWND hwnd)
{
    DeleteObject(hWhiteBrush);
    DeleteObject(hGrayBrush);
    DragAcceptFiles(hwnd, FALSE);
    KillTimer(hwnd, WatchTimer);
    PostQuitMessage(0);
}

static LRESULT OnCtlColor(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The library is asked for every kind of control, but the list and the labels use their own
    // brushes. Its brush serves the remaining kinds, and DefWindowProc steps in when it yields 0.
    HBRUSH brush3d = Ctl3dCtlColorEx(message, wParam, lParam);
    HDC hdc = (HDC)wParam;
    switch (HIWORD(lParam)) {
    case CTLCOLOR_LISTBOX:
        SetTextColor(hdc, RGB(0, 0, 0));
        SetBkColor(hdc, RGB(0xFF, 0xFF, 0xFF));
        return (LRESULT)hWhiteBrush;
    case CTLCOLOR_STATIC:
        SetTextColor(hdc, RGB(0, 0, 0));
        SetBkColor(hdc, RGB(0xC0, 0xC0, 0xC0));
        return (LRESULT)hGrayBrush;
    default: return brush3d ? (LRESULT)brush3d : DefWindowProc(hwnd, message, wParam, lParam);
    }
}

static void OnDropFiles(HWND hwnd, HDROP drop)
{
    // The drop must be recorded before the command is sent, since AddEntry looks at dropPending.
    dropPending = 1;
    dropHandle = drop;
    if (IsIconic(hwnd))
        ShowWindow(hwnd, SW_RESTORE);
    SendMessage(hwnd, WM_COMMAND, IDC_ADD, 0);
}

// Messages whose case ends in break go on to DefWindowProc as well; WM_CREATE and WM_CTLCOLOR
// return their own result. SC_MINIMIZE sent by the watch button relies on this default handling.
LRESULT MAINWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: return OnCreate(hwnd);
    case WM_DESTROY: OnDestroy(hwnd); break;
    case WM_SYSCOLORCHANGE: Ctl3dColorChange(); break;
    case WM_CTLCOLOR: return OnCtlColor(hwnd, message, wParam, lParam);
    case WM_COMMAND: OnCommand(hwnd, wParam, lParam); break;
    case WM_TIMER:
        // The timer also runs while the window is open, but those ticks are dropped.
        if (IsIconic(hwnd))
            WatchTick(hwnd);
        break;
    case WM_DROPFILES: OnDropFiles(hwnd, (HDROP)wParam); break;
    default: break;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

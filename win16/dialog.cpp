// SPDX-License-Identifier: MIT

// The dialog manager: dialogs built from templates, their modal loops, the
// keyboard interface (Enter, Esc, Tab) and the item helpers.  Message boxes
// are in msgbox.cpp.
#include "win16/dialog.h"

#include <QApplication>
#include <QPalette>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "win16/codec.h"
#include "win16/controls/control_impl.h"
#include "win16/dialog_impl.h"
#include "win16/gdi.h"
#include "win16/gdi_impl.h"
#include "win16/seams_impl.h"
#include "win16/message.h"
#include "win16/message_impl.h"
#include "win16/window.h"
#include "win16/window_impl.h"
#include "win16/winpos_impl.h"

namespace win16 {
namespace {

constexpr LPCSTR kDialogClass = "#32770";
// Goes up in MakeProcInstance and down in FreeProcInstance, so it returns to zero once the calls
// are balanced.
int liveInstances = 0;

// Null for a handle without a window record and for a window that is not a dialog, or not one yet:
// CreateDialogWindow attaches the data only after CreateWindow has returned.
DialogData* DataOf(HWND hwnd)
{
    WindowRecord* w = Wnd(hwnd);
    return w ? w->dialog.get() : nullptr;
}

// Offers each message to the dialog's own procedure first and falls back to DefDlgProc when that
// returns zero. Messages sent while CreateWindow is still running find no data and go straight to
// DefDlgProc.
LRESULT DialogWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    DialogData* d = DataOf(hwnd);
    if (d && d->proc) {
        BOOL handled = d->proc(hwnd, message, wParam, lParam);
        // A dialog procedure answers WM_CTLCOLOR with the brush itself.
        if (message == WM_CTLCOLOR && handled)
            return (LRESULT)(WORD)handled;
        if (handled)
            return handled;
    }
    return DefDlgProc(hwnd, message, wParam, lParam);
}

void RegisterDialogClass()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterPredefinedClass(kDialogClass, DialogWindowProc, nullptr, 0);
}

// Multiplies before dividing to keep the precision: 5 units at base 7 per 4 give 35 / 4 = 8, where
// dividing first would give 7. The remainder is dropped.
int Px(int units, int base, int per)
{
    return units * base / per;
}

// The controls of a dialog in template order.
std::vector<HWND> ChildrenOf(HWND dialog)
{
    std::vector<HWND> out;
    // Compares the direct parent, so windows nested inside a control are left out. The result is a
    // copy that later window changes do not disturb.
    for (HWND h : AllWindows())
        if (Wnd(h)->parent == dialog)
            out.push_back(h);
    return out;
}

// Whether the control is a stop of Tab; its own visibility counts, since
// the dialog itself is still hidden while WM_INITDIALOG runs.
bool TakesTab(HWND h)
{
    DWORD style = (DWORD)GetWindowLong(h, GWL_STYLE);
    return (style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

HWND FirstTabStop(HWND dialog)
{
    for (HWND h : ChildrenOf(dialog))
        if (TakesTab(h))
            return h;
    return 0;
}

// Moves the focus to the neighbouring tab stop, wrapping at both ends. With no stop at all the
// focus stays where it is.
void MoveTab(HWND dialog, bool backwards)
{
    std::vector<HWND> stops;
    for (HWND h : ChildrenOf(dialog))
        if (TakesTab(h))
            stops.push_back(h);
    if (stops.empty())
        return;
    HWND focus = GetFocus();
    size_t at = stops.size();
    // A stop also counts as focused when the focus lies in a window inside it. If nothing matches,
    // at keeps the value stops.size() as its mark for "none".
    for (size_t i = 0; i < stops.size(); ++i)
        if (stops[i] == focus || IsChildOf(focus, stops[i]))
            at = i;
    size_t next;
    if (at == stops.size())
        next = backwards ? stops.size() - 1 : 0;
    else
        next = backwards ? (at + stops.size() - 1) % stops.size() : (at + 1) % stops.size();
    SetFocus(stops[next]);
}

bool IsPushButton(HWND h)
{
    WindowRecord* w = Wnd(h);
    if (w == nullptr || w->className != "BUTTON")
        return false;
    DWORD type = w->style & 0x0F;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// Builds the window and its controls, then sends WM_INITDIALOG. The dialog is left hidden, and
// showing and destroying it is up to the caller. Returns 0 when the window itself cannot be made;
// a control that fails is skipped.
HWND CreateDialogWindow(HINSTANCE instance, const DLGTEMPLATE_DEF* t, HWND owner, DLGPROC proc, LPARAM param)
{
    RegisterDialogClass();
    EnsurePredefinedClasses();
    DWORD base = GetDialogBaseUnits();
    int bx = LOWORD(base), by = HIWORD(base);
    DWORD style = (DWORD)t->style & ~WS_VISIBLE;
    NonClient nc = NonClientOf(style, false);
    // The template measures the client area, horizontally in quarters and vertically in eighths of
    // the base units. With a base of 8 by 16, 160 by 100 units become 320 by 200 pixels; the
    // non-client edges are added on top.
    int cw = Px(t->cx, bx, 4), ch = Px(t->cy, by, 8);
    POINT origin{(int16_t)Px(t->x, bx, 4), (int16_t)Px(t->y, by, 8)};
    // The template's position is relative to the owner's client area unless DS_ABSALIGN makes it a
    // screen position.
    if (!(t->style & DS_ABSALIGN) && owner)
        ClientToScreen(owner, &origin);

    HWND hDlg = CreateWindow(kDialogClass, t->caption, style, origin.x, origin.y, cw + nc.left + nc.right,
                             ch + nc.top + nc.bottom, owner, 0, instance, nullptr);
    if (hDlg == 0)
        return 0;
    WindowRecord* w = Wnd(hDlg);
    // Must come before the controls are created: the loop below stores defaultId here, and the
    // procedure can receive messages from this point on.
    w->dialog = std::make_unique<DialogData>();
    w->dialog->proc = proc;
    w->dialog->templateName = t->name;
    w->style = style;

    for (int i = 0; i < t->itemCount; ++i) {
        const DLGITEMTEMPLATE_DEF& item = t->items[i];
        HWND control =
            CreateWindow(item.className, item.text, item.style | WS_CHILD, Px(item.x, bx, 4), Px(item.y, by, 8),
                         Px(item.cx, bx, 4), Px(item.cy, by, 8), hDlg, (HMENU)(WORD)item.id, instance, nullptr);
        if (control && IsPushButton(control) && (item.style & 0x0F) == BS_DEFPUSHBUTTON)
            w->dialog->defaultId = item.id;
    }
    // A dialog without a tab stop holds the focus itself, so that Enter and
    // Esc reach its dialog manager and not a control of another window.
    HWND first = FirstTabStop(hDlg);
    // A nonzero answer asks for the default focus; zero leaves it where the procedure put it. The
    // procedure may have destroyed the dialog meanwhile, hence the IsWindow check.
    if (SendMessage(hDlg, WM_INITDIALOG, first, param) && IsWindow(hDlg))
        SetFocus(first ? first : hDlg);
    return hDlg;
}

}  // namespace

int LiveProcInstances()
{
    return liveInstances;
}

QColor DialogBackground()
{
    return QApplication::palette().color(QPalette::Window);
}

}  // namespace win16

using namespace win16;

// Hands back the procedure unchanged, since no per-instance thunk is needed; just the count
// changes.
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE)
{
    ++liveInstances;
    return proc;
}

void FreeProcInstance(FARPROC)
{
    --liveInstances;
}

int DialogBox(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc)
{
    return DialogBoxParam(instance, templateName, owner, proc, 0);
}

int DialogBoxParam(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param)
{
    const DLGTEMPLATE_DEF* t = FindDialogResource(templateName);
    if (t == nullptr)
        return -1;
    return DialogBoxIndirectParam(instance, t, owner, proc, param);
}

// Runs the dialog modally and returns the value given to EndDialog, or -1 when there is no
// template, the window cannot be made, or the dialog's data is gone after the loop.
int DialogBoxIndirectParam(HINSTANCE instance, const DLGTEMPLATE_DEF* t, HWND owner, DLGPROC proc, LPARAM param)
{
    if (t == nullptr)
        return -1;
    HWND hDlg = CreateDialogWindow(instance, t, owner, proc, param);
    if (hDlg == 0)
        return -1;
    // Remembered so that an owner which was already disabled is not enabled afterwards.
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (owner)
        EnableWindow(owner, FALSE);
    DialogData* d = DataOf(hDlg);
    // A dialog box shows itself whether its template says WS_VISIBLE or not.
    if (!d->ended)
        ShowWindow(hDlg, SW_SHOWNORMAL);

    win16test::Modal modal;
    modal.kind = win16test::ModalKind::DialogBox;
    // An integer resource name is a number in a pointer's place and cannot be read as text.
    modal.templateName = IS_INTRESOURCE(t->name) ? "" : t->name;
    modal.hwnd = hDlg;
    modal.owner = owner;
    RunModalLoop(
        hDlg,
        [hDlg] {
            // Looked up afresh at each check, because a message handled in the loop may destroy
            // the dialog and its data.
            DialogData* dd = DataOf(hDlg);
            return dd == nullptr || dd->ended;
        },
        &modal);

    d = DataOf(hDlg);
    // Read before DestroyWindow, as the data belongs to the window's record.
    int result = d ? d->result : -1;
    // The owner comes back before the dialog goes, so that the desktop gives
    // the activation back to it.
    if (owner && ownerWasEnabled)
        EnableWindow(owner, TRUE);
    if (owner && IsWindow(owner))
        SetActiveWindow(owner);
    DestroyWindow(hDlg);
    return result;
}

// Marks the dialog as ended and hides it, without destroying it, so a dialog procedure can call
// this while it is still running. DialogBoxIndirectParam's loop sees the mark, takes the result
// and destroys the window.
void EndDialog(HWND dialog, int result)
{
    DialogData* d = DataOf(dialog);
    if (d == nullptr)
        return;
    d->ended = true;
    d->result = result;
    ShowWindow(dialog, SW_HIDE);
}

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(dialog, &r);
        static HBRUSH background = 0;
        // Made at the first erase and then shared by all dialogs.
        if (background == 0) {
            QColor c = DialogBackground();
            background = CreateSolidBrush(RGB(c.red(), c.green(), c.blue()));
        }
        FillRect((HDC)wParam, &r, background);
        return 1;
    }
    case WM_CLOSE: {
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        // Closing becomes a Cancel command, which the dialog procedure must act on. A disabled
        // Cancel button blocks it; a dialog without one still gets the command, with a control
        // handle of 0.
        if (cancel == 0 || IsWindowEnabled(cancel))
            SendMessage(dialog, WM_COMMAND, IDCANCEL, MAKELPARAM(cancel, BN_CLICKED));
        return 0;
    }
    case DM_GETDEFID: {
        DialogData* d = DataOf(dialog);
        // The id is in the low word, which IsDialogMessage takes out with LOWORD.
        return MAKELONG(d ? d->defaultId : IDOK, DC_HASDEFID);
    }
    case DM_SETDEFID:
        if (DialogData* d = DataOf(dialog))
            d->defaultId = (int16_t)wParam;
        return TRUE;
    case WM_CREATE:
    case WM_INITDIALOG: return 0;
    default: return DefWindowProc(dialog, message, wParam, lParam);
    }
}

// Handles Tab, Enter and Esc for the dialog and the windows inside it. TRUE means the key has been
// used up, even where a disabled button kept it from having an effect.
BOOL IsDialogMessage(HWND dialog, MSG* msg)
{
    if (msg->hwnd != dialog && !IsChildOf(msg->hwnd, dialog))
        return FALSE;
    if (msg->message != WM_KEYDOWN)
        return FALSE;
    switch (msg->wParam) {
    case VK_TAB:
        // The layer marks a shifted Tab in the high word of the key's lParam.
        MoveTab(dialog, (HIWORD(msg->lParam) & 0x0100) != 0);
        return TRUE;
    case VK_RETURN: {
        HWND focus = GetFocus();
        // A focused push button beats the default one: Enter on Cancel sends IDCANCEL, while Enter
        // in an edit sends the id that DM_GETDEFID answers.
        int id = (focus && IsPushButton(focus) && IsChildOf(focus, dialog))
                     ? GetDlgCtrlID(focus)
                     : LOWORD(SendMessage(dialog, DM_GETDEFID, 0, 0));
        HWND control = GetDlgItem(dialog, id);
        if (control == 0 || IsWindowEnabled(control))
            SendMessage(dialog, WM_COMMAND, (WPARAM)id, MAKELPARAM(control, BN_CLICKED));
        return TRUE;
    }
    case VK_ESCAPE: {
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        if (cancel == 0 || IsWindowEnabled(cancel))
            SendMessage(dialog, WM_COMMAND, IDCANCEL, MAKELPARAM(cancel, BN_CLICKED));
        return TRUE;
    }
    default: return FALSE;
    }
}

HWND GetDlgItem(HWND dialog, int id)
{
    // Ids compare as signed 16-bit values, so 65535 finds a control whose id is -1. Among
    // duplicates the first one wins.
    for (HWND h : ChildrenOf(dialog))
        if (Wnd(h)->id == (int16_t)id)
            return h;
    return 0;
}

int GetDlgCtrlID(HWND control)
{
    WindowRecord* w = Wnd(control);
    // An unknown handle gives 0, the same as a control whose id is 0.
    return w ? w->id : 0;
}

void SetDlgItemText(HWND dialog, int id, LPCSTR text)
{
    SetWindowText(GetDlgItem(dialog, id), text);
}

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int size)
{
    HWND control = GetDlgItem(dialog, id);
    if (control == 0) {
        // A missing control yields an empty string, which GetDlgItemInt relies on to read its
        // buffer safely.
        if (size > 0)
            buffer[0] = '\0';
        return 0;
    }
    return GetWindowText(control, buffer, size);
}

// Reads a decimal number with optional spaces around it. Failure returns 0, so translated, which
// may be null, is what tells it from a real zero.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned)
{
    char text[64];
    GetDlgItemText(dialog, id, text, sizeof text);
    const char* p = text;
    while (*p == ' ')
        ++p;
    bool negative = false;
    if (isSigned && *p == '-') {
        negative = true;
        ++p;
    }
    // Catches empty text, a lone minus, and a minus when isSigned is false. The cast matters
    // because isdigit is undefined for negative char values.
    if (!isdigit((unsigned char)*p)) {
        if (translated)
            *translated = FALSE;
        return 0;
    }
    long value = 0;
    bool overflow = false;
    while (isdigit((unsigned char)*p)) {
        value = value * 10 + (*p++ - '0');
        if (value > 65535)
            overflow = true;
    }
    while (*p == ' ')
        ++p;
    // Signed numbers run from -32768 to 32767 and unsigned ones up to 65535. Anything left after
    // the trailing spaces fails the whole text, so "12a" is not read as 12.
    bool ok = *p == '\0' && !overflow && (!isSigned || value <= (negative ? 32768 : 32767));
    if (translated)
        *translated = ok ? TRUE : FALSE;
    if (!ok)
        return 0;
    return (UINT)(negative ? -value : value);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND control = GetDlgItem(dialog, id);
    // A missing control answers 0, so IsDlgButtonChecked reports it as unchecked.
    return control ? SendMessage(control, message, wParam, lParam) : 0;
}

void CheckDlgButton(HWND dialog, int id, UINT check)
{
    SendDlgItemMessage(dialog, id, BM_SETCHECK, (WPARAM)check, 0);
}

UINT IsDlgButtonChecked(HWND dialog, int id)
{
    return (UINT)SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0);
}

// SPDX-License-Identifier: MIT

// What the layer tells screen readers: the role and name of every control
// of a dialog, the label a control without text takes (the static text just
// before it, else the unit right after it on its line), the spoken names of
// the resources, and the labelled-by relations.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>

#include <functional>
#include <string>

#include "resources/ids.h"
#include "win16/accessible_impl.h"
#include "win16/testing/win16test.h"
#include "win16/window_impl.h"

namespace {

constexpr DWORD Child = WS_CHILD | WS_VISIBLE;

// Units of 2 x 2 pixels: a unit 2 units (4 pixels) after its field is its
// label, one 8 units (16 pixels) away is not.
const DLGITEMTEMPLATE_DEF items[] = {
    {"static", "&Name", 301, Child | SS_LEFT, 4, 4, 30, 8},
    {"edit", "", 302, Child | WS_BORDER | WS_TABSTOP, 40, 4, 40, 12},
    {"button", " Timing ", 303, Child | BS_GROUPBOX, 4, 20, 100, 40},
    {"edit", "", 304, Child | WS_BORDER, 10, 30, 12, 12},
    {"scrollbar", "", 306, Child | SBS_HORZ, 10, 46, 20, 8},
    {"static", "h", 305, Child | SS_LEFT, 24, 32, 8, 8},
    {"static", "far", 307, Child | SS_LEFT, 38, 46, 16, 8},
    {"static", "", 308, Child | SS_BLACKFRAME, 4, 64, 100, 1},
    {"static", "A && B", 309, Child | SS_LEFT, 4, 68, 40, 8},
    {"static", "A && B", 310, Child | SS_LEFT | SS_NOPREFIX, 50, 68, 40, 8},
    {"button", "&Go", 311, Child | BS_PUSHBUTTON | WS_TABSTOP, 4, 80, 40, 14},
    {"button", "", IDC_NOW, Child | BS_PUSHBUTTON, 50, 80, 6, 6},
    {"button", "&Check", 313, Child | BS_AUTOCHECKBOX | WS_TABSTOP, 60, 80, 40, 10},
    {"button", "&Left", 314, Child | BS_AUTORADIOBUTTON | WS_TABSTOP, 60, 90, 40, 10},
};
const DLGTEMPLATE_DEF probe = {"PROBE",
                               WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE,
                               0,
                               0,
                               120,
                               100,
                               "Probe",
                               10,
                               "System",
                               items,
                               (int16_t)(sizeof items / sizeof *items)};

BOOL QuietProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

QAccessibleInterface* InterfaceOf(HWND hwnd)
{
    win16::WindowRecord* w = win16::Wnd(hwnd);
    return w && w->frame ? QAccessible::queryAccessibleInterface(w->frame.data()) : nullptr;
}

std::string NameOf(QAccessibleInterface* i)
{
    return i ? i->text(QAccessible::Name).toStdString() : "(no interface)";
}

// The names of what the control's relations of this kind point at.
std::vector<std::string> Related(QAccessibleInterface* i, QAccessible::Relation kind)
{
    std::vector<std::string> names;
    for (const auto& [other, relation] : i->relations(kind))
        if (relation & kind)
            names.push_back(NameOf(other));
    return names;
}

// Runs a dialog from a template and hands it to look while it is up.
void WithDialog(std::function<int()> run, std::function<void(HWND)>* look)
{
    win16test::SetModalHandler([look](const win16test::Modal& m) {
        if (m.idleCalls == 0) {
            (*look)(m.hwnd);
            EndDialog(m.hwnd, 0);
        }
        return 0;
    });
    run();
    win16test::ResetModalHandler();
}

TEST(Accessible, EveryControlHasItsRoleNameAndLabel)
{
    struct Case {
        int id;
        QAccessible::Role role;
        std::string name;
        std::vector<std::string> labelledBy;
    };
    const Case cases[] = {
        {301, QAccessible::StaticText, "Name", {}},
        {302, QAccessible::EditableText, "Name", {"Name"}},  // the label before it
        {303, QAccessible::Grouping, "Timing", {}},          // the padding spaces go
        {304, QAccessible::EditableText, "h", {"h"}},        // the unit after it
        {306, QAccessible::ScrollBar, "", {}},               // "far" stands too far off
        {308, QAccessible::Separator, "", {}},
        {309, QAccessible::StaticText, "A & B", {}},
        {310, QAccessible::StaticText, "A && B", {}},  // shows its '&' as they are
        {311, QAccessible::Button, "Go", {}},
        // The editor's Now button has a spoken name; this dialog's button of
        // the same identifier has neither that, a text nor a label.
        {IDC_NOW, QAccessible::Button, "", {}},
        {313, QAccessible::CheckBox, "Check", {}},
        // Qt takes a radio button that is not auto-exclusive for a check box.
        {314, QAccessible::RadioButton, "Left", {}},
    };
    std::function<void(HWND)> look = [&](HWND hDlg) {
        QAccessibleInterface* dialog = InterfaceOf(hDlg);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->role(), QAccessible::Dialog);
        EXPECT_EQ(NameOf(dialog), "Probe");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.id);
            QAccessibleInterface* i = InterfaceOf(GetDlgItem(hDlg, c.id));
            ASSERT_NE(i, nullptr);
            EXPECT_EQ(i->role(), c.role);
            EXPECT_EQ(NameOf(i), c.name);
            EXPECT_EQ(Related(i, QAccessible::Label), c.labelledBy);
        }
        // The labels point back at what they label.
        EXPECT_EQ(Related(InterfaceOf(GetDlgItem(hDlg, 301)), QAccessible::Labelled), std::vector<std::string>{"Name"});
        EXPECT_TRUE(Related(InterfaceOf(GetDlgItem(hDlg, 307)), QAccessible::Labelled).empty());
    };
    WithDialog([] { return DialogBoxIndirectParam(0, &probe, 0, QuietProc, 0); }, &look);
}

// A label that changes its text renames what it labels.
TEST(Accessible, ANameFollowsItsLabelsText)
{
    std::function<void(HWND)> look = [](HWND hDlg) {
        QAccessibleInterface* edit = InterfaceOf(GetDlgItem(hDlg, 302));
        ASSERT_NE(edit, nullptr);
        SetDlgItemText(hDlg, 301, "&Other");
        EXPECT_EQ(NameOf(edit), "Other");
        EXPECT_EQ(NameOf(InterfaceOf(GetDlgItem(hDlg, 301))), "Other");
    };
    WithDialog([] { return DialogBoxIndirectParam(0, &probe, 0, QuietProc, 0); }, &look);
}

// The resources name what has neither text nor label, by its dialog's
// template: the entry editor's tiny Now button (and not the probe's button
// of the same identifier, above).
TEST(Accessible, ResourcesNameTheControlsWithoutTextOrLabel)
{
    std::function<void(HWND)> look = [](HWND hDlg) {
        EXPECT_EQ(NameOf(InterfaceOf(GetDlgItem(hDlg, IDC_NOW))), "現在時刻");
        EXPECT_EQ(NameOf(InterfaceOf(GetDlgItem(hDlg, IDC_TITLE_EDIT))), "タイトル");
    };
    WithDialog([] { return DialogBoxParam(0, "Regist", 0, QuietProc, 0); }, &look);
}

// The shortcut is the key of the mnemonic, Alt with its letter, for the
// label, for the control it labels and for a button; the label's mnemonic
// still moves the focus to its control once Qt has taken it over.
TEST(Accessible, ShortcutsAreTheKeysOfTheMnemonics)
{
    const std::pair<int, std::string> cases[] = {
        {301, "Alt+N"}, {302, "Alt+N"}, {311, "Alt+G"}, {313, "Alt+C"}, {314, "Alt+L"}, {309, ""}, {310, ""}, {304, ""},
    };
    HWND focused = 0;
    win16test::SetModalHandler([&](const win16test::Modal& m) {
        if (m.idleCalls == 0) {
            for (const auto& [id, shortcut] : cases) {
                QAccessibleInterface* i = InterfaceOf(GetDlgItem(m.hwnd, id));
                EXPECT_EQ(i ? i->text(QAccessible::Accelerator).toStdString() : "(none)", shortcut) << id;
            }
            SetFocus(GetDlgItem(m.hwnd, 311));
            win16test::PressKey(m.hwnd, 'N', true);
        } else {
            focused = GetFocus() == GetDlgItem(m.hwnd, 302) ? GetFocus() : 0;
            EndDialog(m.hwnd, 0);
        }
        return 0;
    });
    DialogBoxIndirectParam(0, &probe, 0, QuietProc, 0);
    win16test::ResetModalHandler();
    EXPECT_NE(focused, 0) << "Alt+N did not focus the edit it labels";
}

// The day box is named by its label, its value is the item it shows, as
// text to read, and "--" is spoken as the resources say.
TEST(Accessible, TheDayBoxIsNamedByItsLabelAndReadsItsValue)
{
    std::function<void(HWND)> look = [](HWND hDlg) {
        for (const char* day : {"日", "--"})
            SendDlgItemMessage(hDlg, IDC_DAY_COMBO, CB_ADDSTRING, 0, (LPARAM)win16test::Cp932(day).c_str());
        SendDlgItemMessage(hDlg, IDC_DAY_COMBO, CB_SETCURSEL, 1, 0);
        QAccessibleInterface* box = InterfaceOf(GetDlgItem(hDlg, IDC_DAY_COMBO));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->role(), QAccessible::ComboBox);
        EXPECT_EQ(NameOf(box), "曜日");
        EXPECT_EQ(box->text(QAccessible::Value).toStdString(), "毎日");
        ASSERT_NE(box->textInterface(), nullptr);
        EXPECT_EQ(box->textInterface()->text(0, box->textInterface()->characterCount()).toStdString(), "毎日");
        EXPECT_EQ(Related(box, QAccessible::Label), std::vector<std::string>{"曜日"});
        ASSERT_EQ(box->childCount(), 1);
        EXPECT_EQ(box->child(0)->role(), QAccessible::List);
        SendDlgItemMessage(hDlg, IDC_DAY_COMBO, CB_SETCURSEL, 0, 0);
        EXPECT_EQ(box->text(QAccessible::Value).toStdString(), "日");
        EXPECT_EQ(NameOf(box), "曜日");
    };
    WithDialog([] { return DialogBoxParam(0, "Regist", 0, QuietProc, 0); }, &look);
}

TEST(Accessible, AListLineIsSpokenColumnByColumn)
{
    HWND parent = win16test::CreateTestWindow("SPOKENLIST", DefWindowProc, 300, 200);
    HWND list = CreateWindow("LISTBOX", "", WS_CHILD | WS_VISIBLE | LBS_USETABSTOPS, 0, 0, 280, 180, parent, (HMENU)1,
                             0, nullptr);
    for (const char* line : {"07:30\t--\t朝", "12:00\t水\t*昼休み", "no columns", "a\t\tb"})
        SendMessage(list, LB_ADDSTRING, 0, (LPARAM)win16test::Cp932(line).c_str());
    QAccessibleInterface* i = InterfaceOf(list);
    ASSERT_NE(i, nullptr);
    std::vector<std::string> spoken;
    for (int row = 0; row < i->childCount(); ++row)
        spoken.push_back(NameOf(i->child(row)));
    EXPECT_EQ(spoken, (std::vector<std::string>{"07:30, 毎日, 朝", "12:00, 水, *昼休み", "no columns", "a, , b"}));
    win16test::DestroyTestWindow(parent);
}

// A dialog of decorations alone shows a message: an alert, named by its
// caption and described by what it draws, less the line that only shows
// the caption again.
const DLGITEMTEMPLATE_DEF noticeItems[] = {
    {"static", "", 1041, Child | SS_WHITEFRAME, 0, 0, 96, 24},
};
const DLGTEMPLATE_DEF notice =
    {"NOTICE", WS_POPUP | WS_BORDER | WS_VISIBLE, 0, 0, 96, 24, "", 10, "System", noticeItems, 1};

BOOL NoticeProc(HWND hDlg, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG)
        SetWindowText(hDlg, "2026/12/16(Wed) 07:30");
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hDlg, &ps);
        RECT first{0, 2, 192, 20}, second{0, 22, 192, 40};
        DrawText(hdc, "<2026/12/16(Wed) 07:30>", -1, &first, DT_SINGLELINE | DT_CENTER);
        DrawText(hdc, "&Wake up", -1, &second, DT_SINGLELINE | DT_CENTER);
        EndPaint(hDlg, &ps);
    }
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

TEST(Accessible, ANoticeIsAnAlertDescribedByWhatItDraws)
{
    std::function<void(HWND)> look = [](HWND hDlg) {
        QAccessibleInterface* i = InterfaceOf(hDlg);
        ASSERT_NE(i, nullptr);
        EXPECT_EQ(i->role(), QAccessible::AlertMessage);
        EXPECT_EQ(NameOf(i), "2026/12/16(Wed) 07:30");
        EXPECT_EQ(i->text(QAccessible::Description).toStdString(), "Wake up");
        // The role is the window's as it stands: one with a control to use
        // is a dialog again (as one is while its controls are being made).
        CreateWindow("BUTTON", "OK", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 20, 10, hDlg, (HMENU)1, 0, nullptr);
        EXPECT_EQ(i->role(), QAccessible::Dialog);
    };
    WithDialog([] { return DialogBoxIndirectParam(0, &notice, 0, NoticeProc, 0); }, &look);
    // A dialog with a control to use is no notice.
    std::function<void(HWND)> probeLook = [](HWND hDlg) {
        EXPECT_EQ(InterfaceOf(hDlg)->role(), QAccessible::Dialog);
        EXPECT_EQ(InterfaceOf(hDlg)->text(QAccessible::Description).toStdString(), "");
    };
    WithDialog([] { return DialogBoxIndirectParam(0, &probe, 0, QuietProc, 0); }, &probeLook);
}

TEST(Accessible, SpokenTextDropsTheMnemonicAndThePadding)
{
    const std::pair<const char*, const char*> cases[] = {
        // The key in brackets is the shortcut, no word.
        {"タイトル(&T)", "タイトル"},
        {"参照(&B)...", "参照..."},
        {"(&T)", ""},
        {"a(&&)", "a(&)"},
        {"(&T", "(T"},
        {" 起こすタイミング ", "起こすタイミング"},
        {"&&", "&"},
        {"a&", "a&"},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& [text, spoken] : cases)
        EXPECT_EQ(win16::SpokenText(QString::fromUtf8(text), true).toStdString(), spoken) << text;
    EXPECT_EQ(win16::SpokenText(QStringLiteral("&A"), false).toStdString(), "&A");
}

}  // namespace

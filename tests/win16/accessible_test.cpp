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
        EXPECT_EQ(NameOf(InterfaceOf(GetDlgItem(hDlg, IDC_TITLE_EDIT))), "タイトル(T)");
    };
    WithDialog([] { return DialogBoxParam(0, "Regist", 0, QuietProc, 0); }, &look);
}

TEST(Accessible, SpokenTextDropsTheMnemonicAndThePadding)
{
    const std::pair<const char*, const char*> cases[] = {
        {"タイトル(&T)", "タイトル(T)"},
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

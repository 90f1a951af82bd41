// SPDX-License-Identifier: MIT

// The common dialogs, driven as the user would drive Qt's real dialogs: the
// open-file dialog's filters over a folder of real files, the chosen path in
// CP932 and the paths the program cannot take; the colour dialog's first
// colour, its result, and the program's live array of custom colours.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "win16/testing/win16test.h"

namespace {

using win16test::Cp932;
using win16test::ModalKind;

const char kTitle[] = "実行ファイルの参照";
// Pairs of a label and its patterns, each string ended by a 0 byte and the whole list by an empty
// string. That last 0 byte is the literal's own terminator, so the length must come from sizeof: a
// plain C string conversion would stop after the first label.
const char kFilter[] = "実行ファイル\0*.exe;*.com;*.pif;*.bat\0全てのファイル\0*.*\0";

// Null once the dialog has been closed or hidden, so it also serves to ask whether the dialog is
// still open.
QWidget* OpenFileDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QFileDialog*>(w) && w->isVisible())
            return w;
    return nullptr;
}

LRESULT OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// GetOpenFileName and ChooseColor return only when their dialog has closed, so a test installs its
// reaction with Answer first, then makes the call, and afterwards checks the record, the buffers
// and the modal log.
class CommonDialogs : public testing::Test {
protected:
    // Qt's file and colour dialogs remember state in the settings, custom colours among it. The
    // colour tests inherit this from the fixture.
    static void SetUpTestSuite() { win16test::UseTemporaryQtSettings(); }

    void SetUp() override
    {
        owner = win16test::CreateTestWindow("COMMDLGTEST", OwnerProc, 300, 200);
        ASSERT_NE(owner, 0);
        ASSERT_TRUE(folder.isValid());
        // The tests read the log by position and size, so it has to start empty.
        win16test::ClearModalLog();
    }
    void TearDown() override
    {
        // The installed handler holds references to local variables of the test that has just
        // ended, so it must not be called again.
        win16test::ResetModalHandler();
        DestroyWindow(owner);
        win16test::RunPendingMessages();
    }

    // A file in the folder, with the permission bits given.
    std::string MakeFile(const std::string& utf8Name, mode_t mode) const
    {
        std::string path = folder.path().toStdString() + "/" + utf8Name;
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path;
        f.write("x");
        f.close();
        // Set with chmod after the file exists, because the mode given at creation would be cut
        // down by the umask. The execute bit matters here: it decides whether a file without a
        // known extension counts as a program.
        EXPECT_EQ(chmod(path.c_str(), mode), 0);
        return path;
    }

    // Answers the common dialog once it is up with act; a message box that
    // follows it is answered OK.  A dialog that act leaves open is
    // cancelled, so that a failing test never hangs.
    void Answer(std::function<void(const win16test::Modal&)> act) const
    {
        // The handler keeps its own copy of act, since it runs after Answer has returned. What act
        // captures by reference must live until the dialog call is over, so the tests declare
        // those variables in their own scope.
        win16test::SetModalHandler([act](const win16test::Modal& m) {
            if (m.kind == ModalKind::MessageBox)
                return IDOK;
            // The first call for a dialog has idleCalls 0 and runs act. A later call means that
            // act did not close it.
            if (m.idleCalls == 0)
                act(m);
            else
                win16test::CancelCommonDialog();
            return 0;
        });
    }

    // The entry editor's record, on a buffer of size bytes.
    OPENFILENAME Record(char* file, DWORD size, char* title = nullptr) const
    {
        OPENFILENAME ofn;
        // Fields not set below are 0, nFilterIndex included.
        memset(&ofn, 0, sizeof ofn);
        ofn.lStructSize = sizeof ofn;
        ofn.hwndOwner = owner;
        // The record only points into the fixture's strings and the caller's buffers, so it is
        // good only as long as they are.
        ofn.lpstrFilter = filter.c_str();
        ofn.lpstrFile = file;
        ofn.nMaxFile = size;
        ofn.lpstrFileTitle = title;
        // A caller that passes a title buffer must make it at least 260 bytes long.
        ofn.nMaxFileTitle = title ? 260 : 0;
        ofn.lpstrInitialDir = initialDir.c_str();
        ofn.lpstrTitle = titleText.c_str();
        ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
        return ofn;
    }

    // Must stay declared before initialDir, whose initialiser reads the folder's path: members are
    // initialised in the order of their declaration.
    QTemporaryDir folder;
    std::string filter = Cp932(std::string(kFilter, sizeof kFilter));
    std::string initialDir = Cp932(folder.path().toStdString());
    std::string titleText = Cp932(kTitle);
    HWND owner = 0;
};

TEST_F(CommonDialogs, TheProgramFilterShowsProgramsAndTheAllFilesFilterShowsEverything)
{
    MakeFile("prog.exe", 0644);  // a program by its name
    MakeFile("TOOL.COM", 0644);  // the patterns are matched without regard to case
    MakeFile("script", 0755);    // a program by its permission
    MakeFile("notes.txt", 0644);
    MakeFile("予定.bat", 0644);
    MakeFile("editor.desktop", 0644);  // a desktop launcher starts its application
    ASSERT_TRUE(QDir(folder.path()).mkdir("sub.exe.d"));

    std::vector<std::string> programs, everything;
    bool ownerDisabled = false;
    Answer([&](const win16test::Modal&) {
        // Sampled while the dialog is up. The owner is enabled again by the time the call returns,
        // which is checked further down.
        ownerDisabled = !IsWindowEnabled(owner);
        programs = win16test::FilesShown();
        // Counts from 0, so 1 is the second pair, all files. The record's nFilterIndex counts from
        // 1 instead.
        EXPECT_TRUE(win16test::SelectFileFilter(1));
        everything = win16test::FilesShown();
        win16test::CancelCommonDialog();
    });
    char file[260] = "";
    OPENFILENAME ofn = Record(file, sizeof file);
    EXPECT_FALSE(GetOpenFileName(&ofn));
    // Cancelling also returns FALSE, and only the error code 0 tells it from a failure.
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_STREQ(file, "");

    // The order is part of the check: capitals, then small letters, then names beyond ASCII. The
    // folder sub.exe.d appears in neither list. These names are UTF-8, while the caption compared
    // below is CP932.
    EXPECT_EQ(programs, (std::vector<std::string>{"TOOL.COM", "editor.desktop", "prog.exe", "script", "予定.bat"}));
    EXPECT_EQ(everything,
              (std::vector<std::string>{"TOOL.COM", "editor.desktop", "notes.txt", "prog.exe", "script", "予定.bat"}));
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    ASSERT_EQ(win16test::ModalLog().size(), 1u);
    const win16test::Modal& m = win16test::ModalLog()[0];
    EXPECT_EQ(m.kind, ModalKind::OpenFileName);
    EXPECT_EQ(m.caption, titleText);
    EXPECT_EQ(m.style, (UINT)(OFN_FILEMUSTEXIST | OFN_HIDEREADONLY));
    EXPECT_EQ(m.owner, owner);
}

TEST_F(CommonDialogs, TheChosenPathComesBackInCp932)
{
    std::string path = MakeFile("予定表.exe", 0644);
    bool missingRefused = false;
    Answer([&](const win16test::Modal&) {
        // Only an existing file can be chosen.
        missingRefused = !win16test::ChooseFile(Cp932(folder.path().toStdString() + "/none.exe"));
        // The refused choice leaves the dialog open, so this second one, made in the same
        // reaction, is what closes it.
        EXPECT_TRUE(win16test::ChooseFile(Cp932(path)));
    });
    char file[260] = "";
    char title[260] = "";
    OPENFILENAME ofn = Record(file, sizeof file, title);
    ASSERT_TRUE(GetOpenFileName(&ofn));
    EXPECT_TRUE(missingRefused);
    std::string expected = Cp932(path);
    EXPECT_EQ(std::string(file), expected);
    EXPECT_EQ(std::string(title), Cp932("予定表.exe"));
    // Both offsets count bytes of the CP932 path, not characters. For /tmp/x/a.exe they would be 7
    // and 9. In the name used here the three kanji take six bytes and the dot one, so the
    // extension starts 7 bytes after the name.
    EXPECT_EQ(std::string(file + ofn.nFileOffset), Cp932("予定表.exe"));
    EXPECT_EQ(std::string(file + ofn.nFileExtension), "exe");
    EXPECT_EQ(ofn.nFilterIndex, 1u);
}

TEST_F(CommonDialogs, APathTheProgramCannotTakeIsRefusedWithAMessage)
{
    std::string fitting = MakeFile("a.exe", 0644);
    std::string emoji = MakeFile("😀.exe", 0644);
    // The size is what the record claims, not the real size of the buffer. In the first case it is
    // the path's length without the closing 0 byte: a path of 12 bytes is offered 12 and needs 13.
    struct Case {
        const char* what;
        std::string path;
        DWORD size;
        DWORD error;
    } cases[] = {
        {"no room for the 0 byte", fitting, (DWORD)Cp932(fitting).size(), FNERR_BUFFERTOOSMALL},
        {"not CP932", emoji, 260, FNERR_INVALIDFILENAME},
    };
    for (const Case& c : cases) {
        win16test::ClearModalLog();
        // Chosen by its native path, because a name with an emoji has no CP932 form that could be
        // passed to ChooseFile.
        Answer([&](const win16test::Modal&) { EXPECT_TRUE(win16test::ChooseFileByNativePath(c.path)) << c.what; });
        char file[260] = "before";
        OPENFILENAME ofn = Record(file, c.size);
        EXPECT_FALSE(GetOpenFileName(&ofn)) << c.what;
        EXPECT_EQ(CommDlgExtendedError(), c.error) << c.what;
        // A refused path leaves the program's buffer as it was, with no part of the path copied
        // into it.
        EXPECT_STREQ(file, "before") << c.what;
        // The dialog comes first and the message box second. Answer replies OK to the box, and the
        // call then returns FALSE without opening the dialog again.
        ASSERT_EQ(win16test::ModalLog().size(), 2u) << c.what;
        EXPECT_EQ(win16test::ModalLog()[1].kind, ModalKind::MessageBox) << c.what;
        EXPECT_EQ(win16test::ModalLog()[1].style, (UINT)(MB_OK | MB_ICONEXCLAMATION)) << c.what;
    }
    // The same file fits a buffer one byte larger.
    Answer([&](const win16test::Modal&) { win16test::ChooseFileByNativePath(fitting); });
    char file[260] = "";
    OPENFILENAME ofn = Record(file, (DWORD)Cp932(fitting).size() + 1);
    EXPECT_TRUE(GetOpenFileName(&ofn));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(CommonDialogs, TheDialogTakesKeysWhileItsOwnerIsDisabled)
{
    bool closedByEscape = false;
    Answer([&](const win16test::Modal&) {
        QWidget* dialog = OpenFileDialog();
        ASSERT_NE(dialog, nullptr);
        // The key goes where the user's would, to the widget with the focus, or to the dialog
        // itself if none has it.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(target, &escape);
        // Noted at once, because GetOpenFileName returns FALSE either way: had Escape done
        // nothing, Answer would cancel the dialog on its next call and hide the difference.
        closedByEscape = OpenFileDialog() == nullptr;
    });
    char file[260] = "";
    OPENFILENAME ofn = Record(file, sizeof file);
    EXPECT_FALSE(GetOpenFileName(&ofn));
    EXPECT_TRUE(closedByEscape);
}

TEST_F(CommonDialogs, WhatIsNotOfferedFailsAtOnce)
{
    char file[260] = "";
    struct Case {
        const char* what;
        std::function<void(OPENFILENAME&)> change;
        DWORD error;
    } cases[] = {
        {"size", [](OPENFILENAME& o) { o.lStructSize = 12; }, CDERR_STRUCTSIZE},
        {"hook", [](OPENFILENAME& o) { o.Flags |= OFN_ENABLEHOOK; }, CDERR_NOHOOK},
        {"template", [](OPENFILENAME& o) { o.Flags |= OFN_ENABLETEMPLATE; }, CDERR_NOTEMPLATE},
        {"no buffer", [](OPENFILENAME& o) { o.nMaxFile = 0; }, CDERR_INITIALIZATION},
    };
    for (const Case& c : cases) {
        // A fresh valid record for each case, so that the one changed field alone causes the
        // error.
        OPENFILENAME ofn = Record(file, sizeof file);
        c.change(ofn);
        EXPECT_FALSE(GetOpenFileName(&ofn)) << c.what;
        EXPECT_EQ(CommDlgExtendedError(), c.error) << c.what;
    }
    // No reaction was installed because no dialog may open: the bad record has to be turned down
    // before that.
    EXPECT_TRUE(win16test::ModalLog().empty());
}

// ---- the colour dialog ----

class ColorDialog : public CommonDialogs {
protected:
    // Hides the file dialog's Record. CC_RGBINIT makes the dialog start on rgbResult, and
    // lpCustColors points at the fixture's own array, so what the dialog writes there shows up in
    // custom directly.
    CHOOSECOLOR Record(COLORREF start)
    {
        CHOOSECOLOR cc;
        memset(&cc, 0, sizeof cc);
        cc.lStructSize = sizeof cc;
        cc.hwndOwner = owner;
        cc.rgbResult = start;
        cc.lpCustColors = custom;
        cc.Flags = CC_RGBINIT;
        return cc;
    }
    // ChooseColor expects exactly 16 entries behind the pointer.
    COLORREF custom[16] = {};
};

TEST_F(ColorDialog, StartsOnTheProgramsColourAndGivesTheChosenOne)
{
    COLORREF shown = 0;
    Answer([&](const win16test::Modal& m) {
        EXPECT_EQ(m.kind, ModalKind::ChooseColor);
        EXPECT_EQ(m.style, (UINT)CC_RGBINIT);
        EXPECT_TRUE(win16test::ShownColor(&shown));
        EXPECT_TRUE(win16test::ChooseColorValue(RGB(0x11, 0x22, 0x33)));
    });
    CHOOSECOLOR cc = Record(RGB(0x80, 0x40, 0x20));
    ASSERT_TRUE(ChooseColor(&cc));
    EXPECT_EQ(shown, RGB(0x80, 0x40, 0x20));
    EXPECT_EQ(cc.rgbResult, RGB(0x11, 0x22, 0x33));

    Answer([&](const win16test::Modal&) {
        // Read before cancelling, while there is still a dialog showing a colour.
        win16test::ShownColor(&shown);
        win16test::CancelCommonDialog();
    });
    cc = Record(RGB(0x00, 0x00, 0x80));
    EXPECT_FALSE(ChooseColor(&cc));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(shown, RGB(0x00, 0x00, 0x80));
    // After a cancel the record still holds the colour the program passed in, not the one chosen
    // in the earlier dialog.
    EXPECT_EQ(cc.rgbResult, RGB(0x00, 0x00, 0x80));
}

TEST_F(ColorDialog, CustomColoursGoBackIntoTheArrayOnOkAndOnCancel)
{
    for (bool accept : {true, false}) {
        for (int i = 0; i < 16; ++i)
            custom[i] = RGB(i * 16, 0xFF, 0);
        // Each pass adds another colour, so a value left over from the OK pass cannot make the
        // cancel pass succeed.
        COLORREF added = accept ? RGB(0xAB, 0xCD, 0xEF) : RGB(0x12, 0x34, 0x56);
        Answer([&](const win16test::Modal&) {
            // Entry 3 held RGB(48, 0xFF, 0) before. Each entry has its own red value, from 0 to
            // 240, so an entry that ended up in another place would be noticed as well.
            EXPECT_TRUE(win16test::SetCustomColorInDialog(3, added));
            if (accept)
                win16test::ChooseColorValue(RGB(1, 2, 3));
            else
                win16test::CancelCommonDialog();
        });
        CHOOSECOLOR cc = Record(0);
        // The result differs between the passes, but the array must not: custom colours are kept
        // even when the dialog is cancelled.
        EXPECT_EQ(ChooseColor(&cc), accept ? TRUE : FALSE);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(custom[i], i == 3 ? added : RGB(i * 16, 0xFF, 0)) << i << (accept ? " ok" : " cancel");
    }
}

TEST_F(ColorDialog, EachOpeningShowsTheArrayAsItIsThen)
{
    custom[5] = RGB(0xC0, 0x10, 0x10);
    COLORREF first = 0, second = 0;
    Answer([&](const win16test::Modal&) {
        win16test::ShownCustomColor(5, &first);
        win16test::CancelCommonDialog();
    });
    CHOOSECOLOR cc = Record(0);
    ChooseColor(&cc);
    EXPECT_EQ(custom[5], RGB(0xC0, 0x10, 0x10));

    // The program changes its array between two openings. A dialog that kept the colours of its
    // first opening would still show the old red one.
    custom[5] = RGB(0x10, 0xC0, 0x10);
    Answer([&](const win16test::Modal&) {
        win16test::ShownCustomColor(5, &second);
        win16test::CancelCommonDialog();
    });
    // The same record serves again, since it holds a pointer to the array and not a copy of its
    // colours.
    ChooseColor(&cc);
    EXPECT_EQ(first, RGB(0xC0, 0x10, 0x10));
    EXPECT_EQ(second, RGB(0x10, 0xC0, 0x10));
}

}  // namespace

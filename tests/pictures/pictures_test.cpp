// SPDX-License-Identifier: MIT
// Every window and dialog of the program, drawn by the layer as the user
// sees it, compared pixel for pixel with its reference picture in
// tests/pictures/reference: the main window empty and with entries, the
// entry editor for a new entry and for an existing one, the two settings
// dialogs, About, the time signal and a message box.  The suite runs these
// once at scale 1 and once at scale 2 (QT_SCALE_FACTOR), each against its
// own pictures, so that a change of layout, font or drawing is a decision
// and not an accident.  Like the layer's tests, this file is UTF-8; the
// program's texts are converted where they are set.
//
// A changed picture fails with the differing pixels counted, and leaves the
// picture drawn and a diff (differing pixels red over a faded reference)
// beside the test's build output.  A change made on purpose is taken into
// the references with
//     DAWNCALL_REFRESH_PICTURES=1 ctest --test-dir build -R Pictures
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "../shell/program_fixture.h"
#include "signal/signal.h"
#include "win16/msgbox_impl.h"

namespace {

int Scale()
{
    return (int)(QGuiApplication::primaryScreen()->devicePixelRatio() + 0.5);
}

QImage ImageOf(const win16test::Grab& g)
{
    QImage image(g.width, g.height, QImage::Format_RGB32);
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            COLORREF c = g.At(x, y);
            image.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
        }
    return image;
}

// The differing pixels in red over the reference, faded.
QImage DiffOf(const QImage& reference, const QImage& drawn, int& differing)
{
    QImage diff(drawn.size(), QImage::Format_RGB32);
    differing = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            bool inside = x < reference.width() && y < reference.height();
            QRgb was = inside ? reference.pixel(x, y) : qRgb(0, 0, 0);
            if (!inside || (was & 0xFFFFFF) != (drawn.pixel(x, y) & 0xFFFFFF)) {
                ++differing;
                diff.setPixel(x, y, qRgb(0xFF, 0, 0));
            } else {
                int grey = (qGray(was) + 3 * 0xFF) / 4;
                diff.setPixel(x, y, qRgb(grey, grey, grey));
            }
        }
    return diff;
}

// Compares the picture with its reference of this scale, or takes it as
// the reference when the refresh is asked for.
void ExpectPicture(const std::string& name, const QImage& drawn)
{
    ASSERT_FALSE(drawn.isNull()) << name << ": nothing was drawn";
    std::string file = name + ".x" + std::to_string(Scale()) + ".png";
    QString reference = QString::fromStdString(std::string(PICTURES_REFERENCE) + "/" + file);
    const char* refresh = getenv("DAWNCALL_REFRESH_PICTURES");
    if (refresh != nullptr && refresh[0] != '\0' && strcmp(refresh, "0") != 0) {
        QDir().mkpath(PICTURES_REFERENCE);
        ASSERT_TRUE(drawn.save(reference, "PNG", 0)) << reference.toStdString();
        return;
    }
    QImage expected(reference);
    QDir().mkpath(PICTURES_OUTPUT);
    std::string out = std::string(PICTURES_OUTPUT) + "/" + name + ".x" + std::to_string(Scale());
    auto keep = [&](const QImage& image, const std::string& suffix) {
        image.save(QString::fromStdString(out + suffix), "PNG");
        return out + suffix;
    };
    if (expected.isNull()) {
        ADD_FAILURE() << file << " has no reference picture; drawn as " << keep(drawn, ".drawn.png")
                      << "; DAWNCALL_REFRESH_PICTURES=1 ctest --test-dir build -R Pictures takes it";
        return;
    }
    expected = expected.convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    QImage diff = DiffOf(expected, drawn, differing);
    // What an earlier failure left is taken away once the picture is right.
    for (const char* suffix : {".drawn.png", ".diff.png"})
        QFile::remove(QString::fromStdString(out + suffix));
    if (expected.size() != drawn.size() || differing != 0) {
        ADD_FAILURE() << file << ": " << differing << " pixels differ (reference " << expected.width() << "x"
                      << expected.height() << ", drawn " << drawn.width() << "x" << drawn.height() << "); drawn as "
                      << keep(drawn, ".drawn.png") << ", diff " << keep(diff, ".diff.png");
    }
}

void ExpectWindowPicture(const std::string& name, HWND hwnd)
{
    ExpectPicture(name, ImageOf(win16test::GrabWindow(hwnd)));
}

class Pictures : public Program {
protected:
    void SetUp() override
    {
        Program::SetUp();
        // A caret shown or not at the moment of the picture would make it
        // depend on time.
        QApplication::setCursorFlashTime(0);
        win16test::SetLocalNow(1998, 6, 7, 7, 30, 10);
    }

    void StoreEntries()
    {
        Store(0, win16test::Cp932("朝会").c_str(), DayEveryDay, 9, 0);
        Store(1, win16test::Cp932("週報を書く").c_str(), 5, 16, 30, 0, "/usr/bin/editor");
        Store(2, win16test::Cp932("お昼").c_str(), DayEveryDay, 12, 0, 1);
        WriteProfile();
    }

    // Opens a dialog by its command and takes its picture once it is up.
    void ExpectDialogPicture(const std::string& name, UINT command, const char* templateName,
                             std::function<void()> before = nullptr)
    {
        std::string opened;
        win16test::SetModalHandler([&](const win16test::Modal& m) {
            if (m.kind == win16test::ModalKind::DialogBox && m.idleCalls == 0) {
                opened = m.templateName;
                ExpectWindowPicture(name, m.hwnd);
                SendMessage(m.hwnd, WM_COMMAND, IDCANCEL, 0);
            }
            return IDOK;
        });
        Run({[&] {
            if (before)
                before();
            SendMessage(hMainWnd, WM_COMMAND, command, 0);
        }});
        EXPECT_EQ(opened, templateName);
    }
};

TEST_F(Pictures, MainWindow)
{
    Run({[] { ExpectWindowPicture("main_empty", hMainWnd); }});
    StoreEntries();
    Run({[] { ExpectWindowPicture("main_entries", hMainWnd); }});
}

TEST_F(Pictures, EntryEditor)
{
    ExpectDialogPicture("regist_new", IDC_ADD, "REGIST");
    StoreEntries();
    ExpectDialogPicture("regist_existing", IDC_EDIT, "REGIST", [] { SendMessage(hList, LB_SETCURSEL, 1, 0); });
}

TEST_F(Pictures, SettingsDialogsAndAbout)
{
    ExpectDialogPicture("setting_timeout", IDM_INTERVAL, "SETTING_TIMEOUT");
    ExpectDialogPicture("setting_signal", IDM_SIGNAL, "SETTING_SIGNAL");
    ExpectDialogPicture("about", IDM_ABOUT, "ABOUT");
}

TEST_F(Pictures, TimeSignal)
{
    static RegistEntry table[RegistSlotCount];
    memset(table, 0, sizeof table);
    strcpy(table[4].title, win16test::Cp932("朝の会").c_str());
    table[4].timeSignal = 1;
    RegistTable = table;
    bool shown = false;
    win16test::SetModalHandler([&](const win16test::Modal& m) {
        if (m.kind == win16test::ModalKind::DialogBox && m.idleCalls == 0) {
            shown = true;
            ExpectWindowPicture("signal", m.hwnd);
        }
        EndDialog(m.hwnd, 0);
        return 0;
    });
    RunSignalWindow(0, 0, 4);
    RegistTable = nullptr;
    EXPECT_TRUE(shown);
}

TEST_F(Pictures, MessageBox)
{
    // The box a failed save shows, as the layer lays it out.
    std::unique_ptr<QDialog> box =
        win16::MakeMessageBox(nullptr, QStringLiteral(u"設定ファイルがオープン出来ません"), QStringLiteral(u"エラー"),
                              MB_RETRYCANCEL | MB_ICONEXCLAMATION);
    ASSERT_NE(box, nullptr);
    ExpectPicture("msgbox_retry_cancel", box->grab().toImage().convertToFormat(QImage::Format_RGB32));
}

}  // namespace

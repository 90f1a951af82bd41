// SPDX-License-Identifier: MIT

#include "win16/app_impl.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <malloc.h>

#include <clocale>

#include "win16/accessible_impl.h"
#include "win16/clock.h"
#include "win16/desktop_impl.h"
#include "win16/fontsetup_impl.h"
#include "win16/gdi_impl.h"
#include "win16/style_impl.h"

namespace win16 {

void InitApplication(int* argc, char** argv)
{
    if (QCoreApplication::instance() != nullptr)
        return;
    // The C library gives every thread that allocates a heap of its own,
    // and each keeps the pages it has touched, tens of kilobytes and more; the
    // program's threads besides the GUI thread (Qt's X and D-Bus readers,
    // the font reader, a save's flushes) allocate little, and share one.
    mallopt(M_ARENA_MAX, 2);
    // The program's geometry (dialog units, the time signal's 386 x 50
    // pixels) is in Qt's device-independent pixels, and Qt scales every
    // window by the desktop's factor (Xft.dpi, QT_SCREEN_SCALE_FACTORS) as
    // one: the program keeps its units at any scale.  Nothing is put into
    // the environment for this, so the programs it starts find the user's.
    static QApplication* app = new QApplication(*argc, argv);
    InstallApplicationStyle();
    // Qt takes the user's locale for the C library too; the program formats
    // its dates with strftime and expects the C locale's English weekdays.
    setlocale(LC_TIME, "C");
    ReadFontConfigurationAhead();
    app->setFont(gdi::SystemFont());
    // The program speaks Japanese whatever the desktop's language: so do the
    // parts Qt draws itself (the file and colour dialogs, context menus).
    static QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app->installTranslator(&qtTexts);
    app->setQuitOnLastWindowClosed(false);
    desktop::Use(desktop::OfTheDesktop());
    InstallAccessibility();
    WatchClockChanges();
}

}  // namespace win16

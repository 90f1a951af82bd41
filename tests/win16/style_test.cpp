// SPDX-License-Identifier: MIT
// The application's style: a menu bar too narrow for its items still shows
// its overflow button with the chosen style's arrow, although the arrow's
// image is read only when the button is first drawn.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QToolButton>

#include "win16/style_impl.h"
#include "win16/testing/win16test.h"

namespace {

// A window with a menu bar too narrow for its two items.
struct NarrowMenuBar {
    NarrowMenuBar()
    {
        auto* bar = new QMenuBar(&window);
        bar->setNativeMenuBar(false);
        bar->addMenu(QString::fromUtf8("ファイル(&F)"));
        bar->addMenu(QString::fromUtf8("ヘルプ(&H)"));
        bar->setGeometry(0, 0, 48, 24);
        window.resize(48, 24);
        window.show();
        overflow = bar->findChild<QToolButton*>();
    }

    QWidget window;
    QToolButton* overflow = nullptr;
};

TEST(ApplicationStyle, OverflowButtonOfANarrowMenuBarShowsTheChosenStylesArrow)
{
    NarrowMenuBar narrow;
    QToolButton* overflow = narrow.overflow;
    ASSERT_NE(overflow, nullptr);
    ASSERT_TRUE(overflow->isVisible()) << "the items fit after all";

    QImage deferred = overflow->grab().toImage();
    auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    overflow->setIcon(style->baseStyle()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton));
    QImage direct = overflow->grab().toImage();
    overflow->setIcon(QIcon());
    QImage bare = overflow->grab().toImage();

    EXPECT_EQ(deferred, direct);
    EXPECT_NE(direct, bare) << "the chosen style's arrow drew nothing";
}

// A desktop may put a style of its own in place of the application's while
// the program runs; the style that made the deferred arrow is then gone.
TEST(ApplicationStyle, ArrowMadeBeforeAChangeOfStyleIsDrawnByTheNewStyle)
{
    NarrowMenuBar narrow;
    ASSERT_NE(narrow.overflow, nullptr);
    ASSERT_TRUE(narrow.overflow->isVisible());
    QStyle* replacement = QStyleFactory::create(QStringLiteral("Fusion"));
    ASSERT_NE(replacement, nullptr);
    QApplication::setStyle(replacement);

    QImage deferred = narrow.overflow->grab().toImage();
    narrow.overflow->setIcon(replacement->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton));
    QImage direct = narrow.overflow->grab().toImage();
    win16::InstallApplicationStyle();

    EXPECT_EQ(deferred, direct);
}

}  // namespace

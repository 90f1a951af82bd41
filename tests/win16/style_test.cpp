// SPDX-License-Identifier: MIT
// The application's style: a menu bar too narrow for its items still shows
// its overflow button with the chosen style's arrow, although the arrow's
// image is read only when the button is first drawn.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMenuBar>
#include <QProxyStyle>
#include <QToolButton>

#include "win16/testing/win16test.h"

namespace {

TEST(ApplicationStyle, OverflowButtonOfANarrowMenuBarShowsTheChosenStylesArrow)
{
    QWidget window;
    auto* bar = new QMenuBar(&window);
    bar->setNativeMenuBar(false);
    bar->addMenu(QString::fromUtf8("ファイル(&F)"));
    bar->addMenu(QString::fromUtf8("ヘルプ(&H)"));
    bar->setGeometry(0, 0, 48, 24);
    window.resize(48, 24);
    window.show();
    auto* overflow = bar->findChild<QToolButton*>();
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

}  // namespace

// SPDX-License-Identifier: MIT

// The application's style: the style Qt chose, unchanged in what it draws,
// with one icon read when it is first drawn instead of when it is asked for.
//
// Every QMenuBar asks the style for the icon of its overflow button (the
// button that lists the items that do not fit) while it is being made.  The
// style reads that icon from a PNG, and Qt's image reader, to find the
// reader for it, loads every image format plugin on the system (GIF, ICO and
// JPEG with its library on Debian): some 2.4 million instructions, 3 % of a
// start, for a button that stays hidden while the items fit, which the
// program's menu bars always do.
#include "win16/style_impl.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QProxyStyle>

namespace win16 {

namespace {

// The style Qt chose, under the layer's application style; whatever style
// the application has, if a desktop has put another in its place since.
QStyle* ChosenStyle();

// An icon of the chosen style that it makes the first time it is drawn or
// measured; until then it only says that it is not null, which is all a
// button needs to lay itself out.  It keeps no style of its own, which a
// change of the application's style would delete.
class DeferredStandardIcon : public QIconEngine {
public:
    explicit DeferredStandardIcon(QStyle::StandardPixmap which)
        : which_(which)
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return Icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return Icon().availableSizes(mode, state);
    }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("DeferredStandardIcon"); }
    QIconEngine* clone() const override { return new DeferredStandardIcon(which_); }

private:
    const QIcon& Icon()
    {
        if (icon_.isNull())
            icon_ = ChosenStyle()->standardIcon(which_);
        return icon_;
    }

    QStyle::StandardPixmap which_;
    QIcon icon_;
};

class ApplicationStyle : public QProxyStyle {
public:
    explicit ApplicationStyle(QStyle* base)
        : QProxyStyle(base)
    {
    }

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (which) {
        case SP_ToolBarHorizontalExtensionButton:
        case SP_ToolBarVerticalExtensionButton:
            if (option == nullptr)
                return QIcon(new DeferredStandardIcon(which));
            break;
        default: break;
        }
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

QStyle* ChosenStyle()
{
    QStyle* style = QApplication::style();
    if (auto* ours = dynamic_cast<ApplicationStyle*>(style))
        return ours->baseStyle();
    return style;
}

}  // namespace

void InstallApplicationStyle()
{
    // The style Qt chose for the desktop, with its palette; the proxy takes
    // it over, so the application does not delete it when the proxy comes.
    QStyle* chosen = QApplication::style();
    QApplication::setStyle(new ApplicationStyle(chosen));
}

}  // namespace win16

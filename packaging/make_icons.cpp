// SPDX-License-Identifier: MIT

// Draws the program's icon resource into PNG files for the desktop's icon
// theme: OUTDIR/<n>x<n>/apps/dawncall.png for every size n given, each an
// exact enlargement of the resource (every pixel an n/w square, no
// smoothing), so that the theme shows the very picture the window has.
//
// Usage: dawncall_icons OUTDIR SIZE...
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "win16/app_impl.h"
#include "win16/icon_impl.h"
#include "win16/resource.h"
#include "win16/win16.h"
#include "win16/window_impl.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s OUTDIR SIZE...\n", argv[0]);
        return 2;
    }
    win16::InitApplication(&argc, argv);
    const ICON_DEF* def = FindIconResource("DAWNCALL");
    HICON icon = LoadIcon(win16::kInstance, "DAWNCALL");
    if (def == nullptr || icon == 0) {
        fprintf(stderr, "%s: the program has no icon DAWNCALL\n", argv[0]);
        return 1;
    }
    QImage image = win16::IconOf(icon).pixmap(def->width, def->height).toImage();
    if (image.width() != def->width || image.height() != def->height) {
        fprintf(stderr, "%s: the icon was drawn at %d x %d\n", argv[0], image.width(), image.height());
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        int size = atoi(argv[i]);
        if (size <= 0 || size % def->width != 0 || size % def->height != 0) {
            fprintf(stderr, "%s: %s is no whole multiple of the icon's size\n", argv[0], argv[i]);
            return 2;
        }
        QString folder = QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        QString file = folder + "/dawncall.png";
        QImage scaled = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (!QDir().mkpath(folder) || !scaled.save(file, "PNG")) {
            fprintf(stderr, "%s: cannot write %s\n", argv[0], file.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}

// SPDX-License-Identifier: MIT

// Draws the program's icon for the desktop's icon theme, from the program's
// own icon resource, so that the theme shows the very picture the window
// has:
//   OUTDIR/<n>x<n>/apps/dawncall.png for every size n given: at 48 the
//   icon's own 48-pixel drawing (icon48.cpp), at a whole multiple of the
//   resource's size an exact enlargement of it (every pixel an n/w square,
//   no smoothing);
//   OUTDIR/scalable/apps/dawncall.svg when "scalable" is given: the
//   resource's pixels as squares, one rectangle for each run of a colour
//   along a row, drawn with crisp edges at any size.
//
// Usage: dawncall_icons OUTDIR SIZE|scalable...
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "packaging/icon48.h"
#include "win16/app_impl.h"
#include "win16/icon_impl.h"
#include "win16/resource.h"
#include "win16/win16.h"
#include "win16/window_impl.h"

namespace {

// A drawing in the resource's palette, '.' (or any letter outside it)
// transparent.
QImage ImageOfRows(const char* const* rows, int size, const ICON_DEF* def)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size && rows[y][x] != '\0'; ++x)
            if (const char* at = strchr(def->palette, rows[y][x]); at != nullptr) {
                COLORREF c = def->colors[at - def->palette];
                image.setPixel(x, y, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
            }
    return image;
}

// One square of side 1 for each pixel, joined along a row while the colour
// stays the same; transparent pixels draw nothing.
std::string SvgOf(const QImage& image)
{
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      std::to_string(image.width()) + "\" height=\"" + std::to_string(image.height()) +
                      "\" viewBox=\"0 0 " + std::to_string(image.width()) + " " + std::to_string(image.height()) +
                      "\" shape-rendering=\"crispEdges\">\n";
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width();) {
            QRgb c = image.pixel(x, y);
            int run = 1;
            while (x + run < image.width() && image.pixel(x + run, y) == c)
                ++run;
            if (qAlpha(c) == 255) {
                char rect[128];
                snprintf(rect, sizeof rect,
                         "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"1\" fill=\"#%02x%02x%02x\"/>\n", x, y, run,
                         qRed(c), qGreen(c), qBlue(c));
                svg += rect;
            }
            x += run;
        }
    return svg + "</svg>\n";
}

bool Write(const QString& folder, const QString& name, const std::function<bool(const QString&)>& write)
{
    QString file = folder + "/" + name;
    if (QDir().mkpath(folder) && write(file))
        return true;
    fprintf(stderr, "dawncall_icons: cannot write %s\n", file.toLocal8Bit().constData());
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: %s OUTDIR SIZE|scalable...\n", argv[0]);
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
    QString out = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        if (strcmp(argv[i], "scalable") == 0) {
            std::string svg = SvgOf(image.convertToFormat(QImage::Format_ARGB32));
            if (!Write(out + "/scalable/apps", "dawncall.svg", [&svg](const QString& file) {
                    QFile f(file);
                    return f.open(QIODevice::WriteOnly) &&
                           f.write(svg.data(), (qint64)svg.size()) == (qint64)svg.size();
                }))
                return 1;
            continue;
        }
        int size = atoi(argv[i]);
        QImage drawn;
        if (size == 48)
            drawn = ImageOfRows(Icon48Rows, 48, def);
        else if (size > 0 && size % def->width == 0 && size % def->height == 0)
            drawn = image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        else {
            fprintf(stderr, "%s: %s is neither 48 nor a whole multiple of the icon's size\n", argv[0], argv[i]);
            return 2;
        }
        QString folder = QString("%1/%2x%2/apps").arg(out).arg(size);
        if (!Write(folder, "dawncall.png", [&drawn](const QString& file) { return drawn.save(file, "PNG"); }))
            return 1;
    }
    return 0;
}

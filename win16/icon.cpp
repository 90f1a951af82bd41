// SPDX-License-Identifier: MIT

// Icons from the icon resources, and the cursor.  An icon handle stands for
// a Qt icon that the frames, the static controls and the desktop's task list
// show.
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <array>
#include <map>

#include "win16/gdi_impl.h"
#include "win16/handles_impl.h"
#include "win16/icon_impl.h"
#include "win16/resource.h"
#include "win16/window.h"
#include "win16/window_impl.h"

namespace win16 {
namespace {

struct Icon {
    QIcon icon;
};

HandleTable<Icon>& Icons()
{
    static HandleTable<Icon> table;
    return table;
}

QIcon IconFromResource(const ICON_DEF* def)
{
    QImage image(def->width, def->height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Each character of the palette stands for its first colour; a pixel
    // of any other character is transparent.  A resource's colours are
    // opaque, so 0 (transparent) stands for no colour.
    std::array<QRgb, 256> colorOf{};
    for (int k = 0; def->palette && def->palette[k]; ++k) {
        auto c = static_cast<unsigned char>(def->palette[k]);
        if (colorOf[c] == 0)
            colorOf[c] = gdi::ToQColor(def->colors[k]).rgba();
    }
    for (int y = 0; y < def->height; ++y) {
        const char* row = def->rows[y];
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < def->width && row[x]; ++x)
            line[x] = colorOf[static_cast<unsigned char>(row[x])];
    }
    return QIcon(QPixmap::fromImage(image));
}

}  // namespace

QIcon IconOf(HICON icon)
{
    Icon* i = Icons().Find(icon);
    return i ? i->icon : QIcon();
}

}  // namespace win16

using namespace win16;

HICON LoadIcon(HINSTANCE, LPCSTR name)
{
    // A resource is loaded once: every later call for it, by whatever
    // spelling of its name, gets the same handle, as on the original
    // platform, where a program does not free the icons it loads.  The
    // desktop's standard icons are kept by number.
    static std::map<const void*, HICON> loaded;
    const void* key = name;
    const ICON_DEF* def = nullptr;
    if (!IS_INTRESOURCE(name)) {
        def = FindIconResource(name);
        if (def == nullptr)
            return 0;
        key = def;
    }
    HICON& icon = loaded[key];
    if (icon == 0)
        icon = Icons().Add(Icon{def ? IconFromResource(def) : QIcon()});
    return icon;
}

HCURSOR LoadCursor(HINSTANCE, LPCSTR)
{
    // Every window shows the desktop's standard arrow.
    return 1;
}

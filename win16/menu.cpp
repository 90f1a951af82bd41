// SPDX-License-Identifier: MIT

// Menus from the menu resources, the system menu, and the menu bar widget
// that shows a window's menu.  Choosing an item posts WM_COMMAND with its
// identifier to the window.
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>

#include <string>
#include <vector>

#include "win16/codec.h"
#include "win16/gdi_impl.h"
#include "win16/handles_impl.h"
#include "win16/kernel.h"
#include "win16/menu_impl.h"
#include "win16/message.h"
#include "win16/resource.h"
#include "win16/window.h"
#include "win16/window_impl.h"

namespace win16 {
namespace {

struct MenuItem {
    UINT flags = 0;
    UINT id = 0;
    std::string text;  // CP932
    HMENU popup = 0;
};

struct Menu {
    std::vector<MenuItem> items;
    HWND systemOf = 0;  // the window whose system menu this is
};

HandleTable<Menu>& Menus()
{
    static HandleTable<Menu> table;
    return table;
}

std::string Cp932Of(const char* utf8)
{
    std::string out;
    Utf8ToCp932(utf8, out);
    return out;
}

// Builds one level of a menu from the flat resource list, starting at *pos.
HMENU BuildLevel(const MENU_DEF* def, int* pos)
{
    HMENU h = Menus().Add(Menu{});
    while (*pos < def->itemCount) {
        const MENUITEM_DEF& src = def->items[(*pos)++];
        MenuItem item;
        item.flags = src.flags & ~MF_END;
        item.id = src.id;
        item.text = src.text ? src.text : "";
        if (src.flags & MF_POPUP)
            item.popup = BuildLevel(def, pos);
        Menus().Find(h)->items.push_back(item);
        if (src.flags & MF_END)
            break;
    }
    return h;
}

MenuItem* ItemOf(HMENU menu, UINT item, UINT flags, int* index = nullptr)
{
    Menu* m = Menus().Find(menu);
    if (m == nullptr)
        return nullptr;
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size())
            return nullptr;
        if (index)
            *index = (int)item;
        return &m->items[item];
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        if (!(m->items[i].flags & MF_POPUP) && m->items[i].id == item) {
            if (index)
                *index = (int)i;
            return &m->items[i];
        }
    }
    return nullptr;
}

bool HasCommand(const Menu& m, UINT id)
{
    for (const MenuItem& item : m.items)
        if (item.id == id && !(item.flags & (MF_POPUP | MF_SEPARATOR)))
            return true;
    return false;
}

// The desktop shows its own window menu; what the program leaves in the
// system menu decides which of the frame's buttons the desktop offers.
void ApplySystemMenu(const Menu& m)
{
    WindowRecord* w = Wnd(m.systemOf);
    if (w == nullptr || !w->frame)
        return;
    bool shown = w->frame->isVisible();
    w->frame->setWindowFlag(Qt::WindowMaximizeButtonHint, (w->style & WS_MAXIMIZEBOX) && HasCommand(m, SC_MAXIMIZE));
    w->frame->setWindowFlag(Qt::WindowMinimizeButtonHint, (w->style & WS_MINIMIZEBOX) && HasCommand(m, SC_MINIMIZE));
    w->frame->setWindowFlag(Qt::WindowCloseButtonHint, HasCommand(m, SC_CLOSE));
    if (shown)
        w->frame->show();
}

void AddItems(QWidget* target, HWND hwnd, HMENU menu)
{
    Menu* m = Menus().Find(menu);
    if (m == nullptr)
        return;
    for (const MenuItem& item : m->items) {
        QString text = QString::fromStdString(Cp932ToUtf8(item.text));
        if (item.flags & MF_SEPARATOR) {
            if (auto* qm = qobject_cast<QMenu*>(target))
                qm->addSeparator();
            continue;
        }
        if (item.flags & MF_POPUP) {
            auto* sub = new QMenu(text, target);
            sub->setFont(gdi::SystemFont());
            AddItems(sub, hwnd, item.popup);
            if (auto* bar = qobject_cast<QMenuBar*>(target))
                bar->addMenu(sub);
            else if (auto* qm = qobject_cast<QMenu*>(target))
                qm->addMenu(sub);
            continue;
        }
        auto* action = new QAction(text, target);
        UINT id = item.id;
        QObject::connect(action, &QAction::triggered, [hwnd, id] { PostMessage(hwnd, WM_COMMAND, (WPARAM)id, 0); });
        target->addAction(action);
    }
}

// Win16's menu bar is one 16-pixel text line with a little room: Qt's
// default margins and item padding would not fit its items into that height.
// A proxy style rather than a style sheet, which would make Qt build its
// style sheet machinery at every start for two numbers.
class MenuBarStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        case PM_MenuBarPanelWidth:
        case PM_MenuBarHMargin:
        case PM_MenuBarVMargin: return 0;
        default: return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override
    {
        if (type == CT_MenuBarItem)
            return contents + QSize(2 * kItemPaddingX, 2 * kItemPaddingY);
        return QProxyStyle::sizeFromContents(type, option, contents, widget);
    }

private:
    static constexpr int kItemPaddingX = 6;
    static constexpr int kItemPaddingY = 1;
};

QStyle* SharedMenuBarStyle()
{
    static MenuBarStyle* style = new MenuBarStyle;
    return style;
}

}  // namespace

QWidget* CreateMenuBar(HWND hwnd, HMENU menu, QWidget* parent)
{
    auto* bar = new QMenuBar(parent);
    bar->setNativeMenuBar(false);
    bar->setFont(gdi::SystemFont());
    bar->setFixedHeight(GetSystemMetrics(SM_CYMENU));
    bar->setStyle(SharedMenuBarStyle());
    AddItems(bar, hwnd, menu);
    return bar;
}

}  // namespace win16

using namespace win16;

HMENU LoadMenu(HINSTANCE, LPCSTR name)
{
    const MENU_DEF* def = FindMenuResource(name);
    if (def == nullptr)
        return 0;
    int pos = 0;
    return BuildLevel(def, &pos);
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert)
{
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr || !(w->style & WS_SYSMENU))
        return 0;
    if (revert) {
        if (w->systemMenu)
            Menus().Remove(w->systemMenu);
        w->systemMenu = 0;
        return 0;
    }
    if (w->systemMenu == 0) {
        // The original platform's standard system menu, in its Japanese form.
        Menu m;
        m.systemOf = hwnd;
        m.items = {
            {MF_STRING, SC_RESTORE, Cp932Of("元のサイズに戻す(&R)"), 0},
            {MF_STRING, SC_MOVE, Cp932Of("移動(&M)"), 0},
            {MF_STRING, SC_SIZE, Cp932Of("サイズ変更(&S)"), 0},
            {MF_STRING, SC_MINIMIZE, Cp932Of("アイコン化(&N)"), 0},
            {MF_STRING, SC_MAXIMIZE, Cp932Of("最大化(&X)"), 0},
            {MF_SEPARATOR, 0, "", 0},
            {MF_STRING, SC_CLOSE, Cp932Of("閉じる(&C)\tAlt+F4"), 0},
            {MF_SEPARATOR, 0, "", 0},
            {MF_STRING, 0xF140, Cp932Of("タスク切り替え(&W)...\tCtrl+Esc"), 0},
        };
        w->systemMenu = Menus().Add(m);
    }
    return w->systemMenu;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags)
{
    int index = -1;
    MenuItem* item = ItemOf(menu, position, flags, &index);
    if (item == nullptr)
        return FALSE;
    Menu* m = Menus().Find(menu);
    m->items.erase(m->items.begin() + index);
    if (m->systemOf)
        ApplySystemMenu(*m);
    return TRUE;
}

int GetMenuItemCount(HMENU menu)
{
    Menu* m = Menus().Find(menu);
    return m ? (int)m->items.size() : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    MenuItem* item = ItemOf(menu, (UINT)position, MF_BYPOSITION);
    if (item == nullptr || (item->flags & MF_POPUP))
        return (UINT)-1;
    return (item->flags & MF_SEPARATOR) ? 0 : item->id;
}

// SPDX-License-Identifier: MIT

// Choosing a menu item as a person does with the keyboard: Alt and the
// underlined letter open the menu from the bar, the arrow keys walk to each
// item of the path, Enter opens a submenu or chooses the item.  The keys go
// to the layer's own menu widgets, so a command reaches the window only as
// the menu would send it, and an item that is missing, misspelt or
// disabled cannot be chosen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

#include "win16/codec.h"
#include "win16/testing/win16test.h"
#include "win16/window_impl.h"

namespace win16test {
namespace {

// The text as the menu shows it: the '&' of the underlined letter taken
// out, "&&" shown as '&'.
QString Shown(const QString& text)
{
    QString shown;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

QAction* ActionOf(const QList<QAction*>& actions, const std::string& utf8)
{
    QString wanted = Shown(QString::fromStdString(utf8));
    for (QAction* action : actions)
        if (!action->isSeparator() && Shown(action->text()) == wanted)
            return action;
    return nullptr;
}

std::string TextsOf(const QList<QAction*>& actions)
{
    std::string texts;
    for (QAction* action : actions)
        if (!action->isSeparator())
            texts += (texts.empty() ? "\"" : ", \"") + Shown(action->text()).toStdString() + "\"";
    return texts;
}

// The underlined letter of a menu's title, as the key that opens it.
int MnemonicKey(const QString& text)
{
    int amp = text.indexOf('&');
    while (amp >= 0 && amp + 1 < text.size() && text[amp + 1] == '&')
        amp = text.indexOf('&', amp + 2);
    if (amp < 0 || amp + 1 >= text.size())
        return 0;
    QChar letter = text[amp + 1].toUpper();
    return letter >= 'A' && letter <= 'Z' ? letter.unicode() : 0;
}

void Key(QWidget* target, int qtKey)
{
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// Lets Qt deliver what the keys set off until the state has come: most
// popups open at the key itself, the window's activation and a closing menu
// may take a round of queued events.  The bound only ends a wait for a
// state that is not coming.
bool WaitFor(const std::function<bool()>& state)
{
    QElapsedTimer waited;
    waited.start();
    while (!state()) {
        if (waited.elapsed() > 2000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QMenu* OpenPopup()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

}  // namespace

bool ChooseMenuItem(HWND hwnd, const std::vector<std::string>& cp932Path)
{
    std::vector<std::string> path;
    for (const std::string& text : cp932Path)
        path.push_back(win16::Cp932ToUtf8(text));
    win16::WindowRecord* w = win16::Wnd(hwnd);
    QMenuBar* bar = w && w->frame ? w->frame->findChild<QMenuBar*>() : nullptr;
    if (bar == nullptr || path.empty()) {
        ADD_FAILURE() << "the window has no menu bar, or no item was named";
        return false;
    }
    QAction* title = ActionOf(bar->actions(), path[0]);
    if (title == nullptr || title->menu() == nullptr) {
        ADD_FAILURE() << "the menu bar has no menu \"" << path[0] << "\"; it has " << TextsOf(bar->actions());
        return false;
    }
    int letter = MnemonicKey(title->text());
    if (letter == 0 || !title->isEnabled()) {
        ADD_FAILURE() << "the menu \"" << path[0] << "\" cannot be opened with Alt and a letter";
        return false;
    }
    // The keys go to the window that is active, as the user's would.
    w->frame->activateWindow();
    if (!WaitFor([w] { return QApplication::activeWindow() == w->frame; })) {
        ADD_FAILURE() << "the window did not become active for the keys";
        return false;
    }
    PressKey(hwnd, letter, true);
    QMenu* expected = title->menu();
    if (!WaitFor([expected] { return OpenPopup() == expected; })) {
        ADD_FAILURE() << "Alt+" << (char)letter << " did not open the menu \"" << path[0] << "\"";
        return false;
    }
    for (size_t i = 1; i < path.size(); ++i) {
        QMenu* menu = OpenPopup();
        QAction* item = ActionOf(menu->actions(), path[i]);
        if (item == nullptr) {
            ADD_FAILURE() << "the menu \"" << path[i - 1] << "\" has no item \"" << path[i] << "\"; it has "
                          << TextsOf(menu->actions());
            menu->close();
            return false;
        }
        if (!item->isEnabled()) {
            ADD_FAILURE() << "the item \"" << path[i] << "\" is disabled";
            menu->close();
            return false;
        }
        for (int steps = 0; menu->activeAction() != item && steps <= menu->actions().size(); ++steps)
            Key(menu, Qt::Key_Down);
        bool last = i + 1 == path.size();
        if (last != (item->menu() == nullptr)) {
            ADD_FAILURE() << "\"" << path[i] << "\" " << (last ? "opens a submenu" : "is no submenu");
            menu->close();
            return false;
        }
        Key(menu, Qt::Key_Return);
        QMenu* next = item->menu();
        bool opened = WaitFor([next, last] { return last ? OpenPopup() == nullptr : OpenPopup() == next; });
        if (!opened) {
            ADD_FAILURE() << "Enter on \"" << path[i] << "\" did not " << (last ? "close the menu" : "open it");
            return false;
        }
    }
    return true;
}

}  // namespace win16test

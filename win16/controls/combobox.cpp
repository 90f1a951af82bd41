// SPDX-License-Identifier: MIT

// The combo box control, CBS_DROPDOWNLIST: a QComboBox that the user cannot
// type into, with items in the order the program adds them.
//
// The height of the template is the height with the list dropped down, as
// on the original platform: the closed box is one line high (Qt's natural
// height for it) and the list shows as many lines as fit in the rest.
//
// The program's CB_ messages change the box without a word to the parent;
// a change of selection by the user (mouse, keys, wheel) posts
// CBN_SELCHANGE.  Each item keeps the program's CP932 bytes, so that
// CB_GETLBTEXT gives back exactly what CB_ADDSTRING was given.
#include <QAbstractItemView>
#include <QComboBox>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <cstring>
#include <string>

#include "win16/accessible_impl.h"
#include "win16/codec.h"
#include "win16/controls/control_impl.h"
#include "win16/message.h"
#include "win16/surface_impl.h"
#include "win16/window.h"

namespace win16::controls {
namespace {

constexpr int kBytesRole = Qt::UserRole;

// Some styles (Fusion among them) drop the list down as a menu over the box
// with every item in it; the original platform's list hangs below the box
// with its own height and a scroll bar.
class ListPopupStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override
    {
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

QStyle* PopupStyle()
{
    static ListPopupStyle* style = new ListPopupStyle;
    return style;
}

class ComboBoxWidget : public QComboBox {
public:
    ComboBoxWidget() { setStyle(PopupStyle()); }

    // True while the program's own message changes the box.
    bool programChange = false;

    void showPopup() override
    {
        int line = count() > 0 ? view()->sizeHintForRow(0) : fontMetrics().height();
        setMaxVisibleItems(std::max(1, listHeight_ / std::max(line, 1)));
        QComboBox::showPopup();
    }

    // The layer sizes the control to the template's height (when it is
    // made and whenever it is moved); the closed box keeps its own and the
    // rest goes to the list.
    void TakeHeight(int height)
    {
        int natural = sizeHint().height();
        listHeight_ = std::max(height - natural, 0);
        if (this->height() != natural)
            resize(width(), natural);
    }

protected:
    // A closed list box that holds the focus shows its text selected with
    // the dotted rectangle round it, as on the original platform.
    void paintEvent(QPaintEvent* e) override
    {
        QComboBox::paintEvent(e);
        if (!hasFocus() || view()->isVisible())
            return;
        QStyleOptionComboBox option;
        initStyleOption(&option);
        QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        field &= rect().adjusted(2, 2, -2, -2);
        QPainter p(this);
        p.fillRect(field, palette().color(QPalette::Highlight));
        p.setPen(palette().color(QPalette::HighlightedText));
        p.drawText(field.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, currentText());
        PaintFocusRect(p, field.adjusted(1, 0, -1, 0), palette().color(QPalette::HighlightedText));
    }

    void resizeEvent(QResizeEvent* e) override
    {
        if (height() != sizeHint().height()) {
            TakeHeight(height());
            return;
        }
        QComboBox::resizeEvent(e);
    }

private:
    int listHeight_ = 0;
};

ComboBoxWidget* BoxOf(HWND hwnd)
{
    WindowRecord* w = Wnd(hwnd);
    return w ? dynamic_cast<ComboBoxWidget*>(w->frame.data()) : nullptr;
}

// Runs a change of the program's without notifying the parent.
template <typename Change> LRESULT ProgramChange(HWND hwnd, Change change)
{
    ComboBoxWidget* box = BoxOf(hwnd);
    if (box == nullptr)
        return CB_ERR;
    box->programChange = true;
    LRESULT result = change(box);
    box->programChange = false;
    return result;
}

LRESULT AddString(HWND hwnd, LPARAM lParam)
{
    return ProgramChange(hwnd, [lParam](ComboBoxWidget* box) -> LRESULT {
        std::string bytes = lParam ? (LPCSTR)lParam : "";
        int selected = box->currentIndex();
        QString text = QString::fromStdString(Cp932ToUtf8(bytes));
        box->addItem(text, QByteArray::fromStdString(bytes));
        box->setItemData(box->count() - 1, SpokenItem(text), Qt::AccessibleTextRole);
        // Qt selects the first item of an empty box; Win16's selects
        // nothing until the program does.
        if (box->currentIndex() != selected)
            box->setCurrentIndex(selected);
        return box->count() - 1;
    });
}

LRESULT ResetContent(HWND hwnd)
{
    return ProgramChange(hwnd, [](ComboBoxWidget* box) -> LRESULT {
        box->clear();
        return 0;
    });
}

LRESULT SetCurSel(HWND hwnd, WPARAM wParam)
{
    return ProgramChange(hwnd, [wParam](ComboBoxWidget* box) -> LRESULT {
        int index = (int16_t)wParam;
        if (index < 0 || index >= box->count()) {
            box->setCurrentIndex(-1);
            return CB_ERR;
        }
        box->setCurrentIndex(index);
        return index;
    });
}

LRESULT GetCurSel(HWND hwnd)
{
    ComboBoxWidget* box = BoxOf(hwnd);
    return box && box->currentIndex() >= 0 ? box->currentIndex() : CB_ERR;
}

LRESULT GetCount(HWND hwnd)
{
    ComboBoxWidget* box = BoxOf(hwnd);
    return box ? box->count() : CB_ERR;
}

std::string BytesOf(ComboBoxWidget* box, int index)
{
    return box->itemData(index, kBytesRole).toByteArray().toStdString();
}

LRESULT GetLbText(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    ComboBoxWidget* box = BoxOf(hwnd);
    int index = (int16_t)wParam;
    if (box == nullptr || index < 0 || index >= box->count() || lParam == 0)
        return CB_ERR;
    std::string bytes = BytesOf(box, index);
    memcpy((LPSTR)lParam, bytes.c_str(), bytes.size() + 1);
    return (LRESULT)bytes.size();
}

// The text of a drop-down list box is that of its selected item.
std::string SelectedText(HWND hwnd)
{
    ComboBoxWidget* box = BoxOf(hwnd);
    return box && box->currentIndex() >= 0 ? BytesOf(box, box->currentIndex()) : std::string();
}

LRESULT GetText(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    if (wParam == 0 || lParam == 0)
        return 0;
    Cp932CopyCut((LPSTR)lParam, SelectedText(hwnd).c_str(), (int)wParam - 1);
    return (LRESULT)strlen((LPSTR)lParam);
}

LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        ValidateRect(hwnd, nullptr);
        if (ComboBoxWidget* box = BoxOf(hwnd))
            box->update();
        return 0;
    }
    case CB_ADDSTRING: return AddString(hwnd, lParam);
    case CB_RESETCONTENT: return ResetContent(hwnd);
    case CB_SETCURSEL: return SetCurSel(hwnd, wParam);
    case CB_GETCURSEL: return GetCurSel(hwnd);
    case CB_GETCOUNT: return GetCount(hwnd);
    case CB_GETLBTEXT: return GetLbText(hwnd, wParam, lParam);
    case WM_GETTEXT: return GetText(hwnd, wParam, lParam);
    case WM_GETTEXTLENGTH: return (LRESULT)SelectedText(hwnd).size();
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void CreateComboBox(WindowRecord* w, int x, int y, int width, int height)
{
    auto* box = new ComboBoxWidget;
    box->setEditable(false);
    HWND hwnd = w->hwnd;
    QObject::connect(box, &QComboBox::currentIndexChanged, [box, hwnd](int) {
        if (!box->programChange)
            Notify(hwnd, CBN_SELCHANGE);
    });
    AttachControlWidget(w, box, x, y, width, height);
    box->TakeHeight(height);
}

}  // namespace

void RegisterComboBox()
{
    RegisterPredefinedClass("COMBOBOX", ComboBoxProc, CreateComboBox, 0);
}

}  // namespace win16::controls

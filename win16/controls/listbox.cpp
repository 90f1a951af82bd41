// SPDX-License-Identifier: MIT

// The list box control: a single-selection list of text lines, each with a
// 32-bit value of the program's, drawn by the layer so that lines are one
// font height high and tab characters jump to the program's tab stops.
//
// The lines live in a Qt model owned by the widget; the window procedure
// answers the LB_ messages from it.  Only the user's own actions (mouse and
// keys reaching the widget) post notifications; what the program does with
// LB_ messages never does.
#include <QAbstractItemDelegate>
#include <QAbstractListModel>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionComplex>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "win16/accessible_impl.h"
#include "win16/codec.h"
#include "win16/controls/control_impl.h"
#include "win16/gdi.h"
#include "win16/gdi_impl.h"
#include "win16/message.h"
#include "win16/surface_impl.h"
#include "win16/window.h"

namespace win16::controls {
namespace {

// Every line is one cell of the system font high.
constexpr int kLineHeight = 16;
// Without tab stops of the program's, a tab jumps to the next multiple of
// this many horizontal dialog units.
constexpr int kDefaultTabUnits = 32;

// Dialog units to pixels for tab stops: 4 horizontal units per base unit.
int TabUnitsToPixels(int units)
{
    return units * LOWORD(GetDialogBaseUnits()) / 4;
}

struct Line {
    std::string text;  // CP932, as the program gave it
    QString shown;     // the same for Qt
    LONG data = 0;
};

class LineModel : public QAbstractListModel {
public:
    explicit LineModel(QObject* parent)
        : QAbstractListModel(parent)
    {
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(lines_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!Has(index.row()))
            return QVariant();
        if (role == Qt::AccessibleTextRole)
            return SpokenItem(lines_[size_t(index.row())].shown);
        if (role != Qt::DisplayRole)
            return QVariant();
        return lines_[size_t(index.row())].shown;
    }

    bool Has(int row) const { return row >= 0 && row < int(lines_.size()); }
    int Count() const { return int(lines_.size()); }
    Line& At(int row) { return lines_[size_t(row)]; }

    int Insert(int row, const std::string& text)
    {
        beginInsertRows(QModelIndex(), row, row);
        lines_.insert(lines_.begin() + row, Line{text, QString::fromStdString(Cp932ToUtf8(text)), 0});
        endInsertRows();
        return row;
    }

    void Remove(int row)
    {
        beginRemoveRows(QModelIndex(), row, row);
        lines_.erase(lines_.begin() + row);
        endRemoveRows();
    }

    void Clear()
    {
        beginResetModel();
        lines_.clear();
        endResetModel();
    }

    // Where a sorted list takes a new line: after every line that does not
    // come after it, comparing without regard to the case of ASCII letters.
    int SortedPosition(const std::string& text) const
    {
        auto after = std::upper_bound(lines_.begin(), lines_.end(), text, [](const std::string& t, const Line& l) {
            return strcasecmp(t.c_str(), l.text.c_str()) < 0;
        });
        return int(after - lines_.begin());
    }

private:
    std::vector<Line> lines_;
};

// Tab stops in pixels from the left of a line's text.
struct TabStops {
    std::vector<int> stops;                             // explicit stops, in increasing order
    int interval = TabUnitsToPixels(kDefaultTabUnits);  // beyond them, or without any

    int Next(int x) const
    {
        for (int stop : stops)
            if (stop > x)
                return stop;
        int from = stops.empty() ? 0 : stops.back();
        return from + ((x - from) / interval + 1) * interval;
    }
};

// Fusion fills a scroll bar's groove and its arrows with gradients, and
// Qt's raster engine hands a gradient fill of 96 rows or more to its pool
// of threads, which then stay for half a minute: a list's bar is that tall,
// and so its first paint would start them.  The bar is therefore painted in
// bands of fewer rows, each into an image of its own as high as the band,
// which holds every fill to the band's rows, and the images are then copied
// onto the bar, a band's rows at a time, on the painting thread.  The style
// paints each band with the bar's whole option (its state, hover and
// pressed parts included), only moved, so a band holds the same pixels as
// the same rows of the whole bar.  (At scale 2 Fusion's button frames are
// tall enough to start the pool as well, in a bare Qt window alike.)
class BandedScrollBarStyle : public QProxyStyle {
public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        const QRect bar = option->rect;
        int bandHeight = std::max(1, int(kBandRows / ratio));
        if (control != CC_ScrollBar || bar.height() <= bandHeight || bar.isEmpty()) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        for (int top = bar.top(); top <= bar.bottom(); top += bandHeight) {
            int height = std::min(bandHeight, bar.bottom() + 1 - top);
            QImage band(int(std::ceil(bar.width() * ratio)), int(std::ceil(height * ratio)),
                        QImage::Format_ARGB32_Premultiplied);
            band.setDevicePixelRatio(ratio);
            band.fill(Qt::transparent);
            {
                QPainter p(&band);
                p.setRenderHints(painter->renderHints());
                p.setPen(painter->pen());
                p.setBrush(painter->brush());
                p.setFont(painter->font());
                p.setLayoutDirection(painter->layoutDirection());
                p.translate(-bar.left(), -top);
                QProxyStyle::drawComplexControl(control, option, &p, widget);
            }
            painter->drawImage(QPoint(bar.left(), top), band);
        }
    }

private:
    // Device rows of a band: the most under the raster engine's threshold of
    // 96, since the style paints the whole bar for each band.
    static constexpr int kBandRows = 95;
};

QStyle* ScrollBarStyle()
{
    static BandedScrollBarStyle* style = new BandedScrollBarStyle;
    return style;
}

class ListBoxWidget;

// Draws one line: the parent's colours (the selection in Qt's highlight
// colours), the text in the system font from the left of the line, each tab
// moving on to the next tab stop.
class LineDelegate : public QAbstractItemDelegate {
public:
    explicit LineDelegate(ListBoxWidget* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(1, kLineHeight); }

private:
    ListBoxWidget* view_;
};

class ListBoxWidget : public QListView {
public:
    ListBoxWidget(HWND hwnd, DWORD style)
        : hwnd_(hwnd)
        , useTabs_((style & LBS_USETABSTOPS) != 0)
    {
        model_ = new LineModel(this);
        setModel(model_);
        setItemDelegate(new LineDelegate(this));
        setSelectionMode(QAbstractItemView::SingleSelection);
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setUniformItemSizes(true);
        setFocusPolicy(Qt::StrongFocus);
        setFont(gdi::SystemFont());
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        verticalScrollBar()->setStyle(ScrollBarStyle());
        if (!(style & WS_VSCROLL)) {
            setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        } else if (style & LBS_DISABLENOSCROLL) {
            // The bar stays and is disabled while every line fits.
            setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            QScrollBar* bar = verticalScrollBar();
            bar->setEnabled(false);
            QObject::connect(bar, &QScrollBar::rangeChanged, bar,
                             [bar](int min, int max) { bar->setEnabled(max > min); });
        } else {
            setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        }
        if (style & WS_BORDER) {
            setFrameStyle(QFrame::Box | QFrame::Plain);
            setLineWidth(1);
        } else {
            setFrameStyle(QFrame::NoFrame);
        }
    }

    LineModel* Model() const { return model_; }
    bool UsesTabs() const { return useTabs_; }
    const TabStops& Tabs() const { return tabs_; }
    void SetTabs(const TabStops& tabs)
    {
        tabs_ = tabs;
        viewport()->update();
    }

    // The selected line, or -1.
    int Selected() const
    {
        QModelIndexList rows = selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }

    void Select(int row)
    {
        if (row < 0) {
            selectionModel()->clearSelection();
            return;
        }
        QModelIndex index = model_->index(row);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
    }

protected:
    // One line is selected at a time, and a click never clears it.  Only
    // the user's actions select: Qt's own moves without an event (such as
    // picking a new current line when the selected one is deleted) leave
    // the selection alone, as the original platform does.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index, const QEvent* event) const override
    {
        if (!index.isValid() || event == nullptr || event->type() == QEvent::MouseButtonRelease)
            return QItemSelectionModel::NoUpdate;
        return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    }

    // The list takes the focus on a press however the press comes.
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            setFocus(Qt::MouseFocusReason);
        WatchSelection([&] { QListView::mousePressEvent(e); });
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        WatchSelection([&] { QListView::mouseMoveEvent(e); });
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        WatchSelection([&] { QListView::mouseReleaseEvent(e); });
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        WatchSelection([&] { QListView::keyPressEvent(e); });
    }
    // A double click anywhere in the list tells the parent, after the
    // change of selection that its first press made.
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        WatchSelection([&] { QListView::mouseDoubleClickEvent(e); });
        if (e->button() == Qt::LeftButton && Notifies())
            Notify(hwnd_, LBN_DBLCLK);
    }

private:
    bool Notifies() const
    {
        WindowRecord* w = Wnd(hwnd_);
        return w && (w->style & LBS_NOTIFY);
    }

    // Runs Qt's handling of a user's action and tells the parent when it
    // moved the selection.
    template <typename Handle> void WatchSelection(Handle handle)
    {
        int before = Selected();
        handle();
        if (Selected() != before && Notifies())
            Notify(hwnd_, LBN_SELCHANGE);
    }

    HWND hwnd_;
    bool useTabs_;
    LineModel* model_ = nullptr;
    TabStops tabs_;
};

LineDelegate::LineDelegate(ListBoxWidget* view)
    : QAbstractItemDelegate(view)
    , view_(view)
{
}

void LineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                 : (option.state & QStyle::State_Active) ? QPalette::Active
                                                                         : QPalette::Inactive;
    bool selected = (option.state & QStyle::State_Selected) != 0;
    QColor back = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
    QColor ink = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    const QRect& r = option.rect;
    painter->save();
    painter->fillRect(r, back);
    painter->setClipRect(r);
    painter->setFont(gdi::SystemFont());
    painter->setPen(ink);
    int baseline = r.top() + gdi::CellOf(painter->font()).ascent;
    QString text = index.data().toString();
    if (!view_->UsesTabs()) {
        gdi::DrawTextRun(*painter, QPoint(r.left(), baseline), text);
    } else {
        int x = 0;
        const QStringList segments = text.split(u'\t');
        for (qsizetype i = 0; i < segments.size(); ++i) {
            if (i > 0)
                x = view_->Tabs().Next(x);
            gdi::DrawTextRun(*painter, QPoint(r.left() + x, baseline), segments[i]);
            x += gdi::TextRunWidth(painter->font(), segments[i]);
        }
    }
    // The line that keyboard moves start from, while the list has the focus.
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(ink, 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(r.adjusted(0, 0, -1, -1));
    }
    painter->restore();
}

ListBoxWidget* ViewOf(HWND hwnd)
{
    WindowRecord* w = Wnd(hwnd);
    if (w == nullptr || w->className != "LISTBOX")
        return nullptr;
    return dynamic_cast<ListBoxWidget*>(w->frame.data());
}

LPCSTR TextArg(LPARAM lParam)
{
    return lParam ? (LPCSTR)lParam : "";
}

// ---- the messages ----

// The lines take the parent's text colour, and its brush's colour is the
// background.  The palette changes only when they do, since every change
// repaints the list; the disabled colours stay Qt's.
void PaintListBox(HWND hwnd, ListBoxWidget* view)
{
    ValidateRect(hwnd, nullptr);
    Colors c = AskParentColors(hwnd, CTLCOLOR_LISTBOX);
    QPalette palette = view->palette();
    bool same = true;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        same = same && palette.color(group, QPalette::Text) == c.text &&
               palette.color(group, QPalette::Base) == c.background;
    if (!same) {
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Text, c.text);
            palette.setColor(group, QPalette::Base, c.background);
        }
        view->setPalette(palette);
    }
    view->viewport()->update();
}

LRESULT AddString(HWND hwnd, ListBoxWidget* view, LPARAM lParam)
{
    LineModel* m = view->Model();
    std::string text = TextArg(lParam);
    bool sorted = (GetWindowLong(hwnd, GWL_STYLE) & LBS_SORT) != 0;
    return m->Insert(sorted ? m->SortedPosition(text) : m->Count(), text);
}

// Index -1 appends; the list is never sorted here.
LRESULT InsertString(ListBoxWidget* view, int16_t index, LPARAM lParam)
{
    LineModel* m = view->Model();
    if (index == -1)
        index = (int16_t)m->Count();
    if (index < 0 || index > m->Count())
        return LB_ERR;
    return m->Insert(index, TextArg(lParam));
}

LRESULT DeleteString(ListBoxWidget* view, int16_t index)
{
    LineModel* m = view->Model();
    if (!m->Has(index))
        return LB_ERR;
    m->Remove(index);
    return m->Count();
}

// -1 clears the selection and still answers LB_ERR, as the original
// platform does; an index beyond the lines changes nothing.
LRESULT SetCurSel(ListBoxWidget* view, int16_t index)
{
    if (index == -1) {
        view->Select(-1);
        return LB_ERR;
    }
    if (!view->Model()->Has(index))
        return LB_ERR;
    view->Select(index);
    return index;
}

LRESULT GetText(ListBoxWidget* view, int16_t index, LPSTR buffer)
{
    LineModel* m = view->Model();
    if (!m->Has(index))
        return LB_ERR;
    const std::string& text = m->At(index).text;
    if (buffer)
        memcpy(buffer, text.c_str(), text.size() + 1);
    return (LRESULT)text.size();
}

LRESULT GetTextLength(ListBoxWidget* view, int16_t index)
{
    LineModel* m = view->Model();
    return m->Has(index) ? (LRESULT)m->At(index).text.size() : LB_ERR;
}

LRESULT SetItemData(ListBoxWidget* view, int16_t index, LPARAM lParam)
{
    LineModel* m = view->Model();
    if (!m->Has(index))
        return LB_ERR;
    m->At(index).data = (LONG)(DWORD)lParam;
    return LB_OKAY;
}

// The value comes back as the 32-bit signed number the program stored.
LRESULT GetItemData(ListBoxWidget* view, int16_t index)
{
    LineModel* m = view->Model();
    return m->Has(index) ? (LRESULT)m->At(index).data : LB_ERR;
}

// count 0: the default stops; count 1: a stop every that many units;
// more: the stops themselves.  Units are horizontal dialog units.
LRESULT SetTabStops(HWND hwnd, ListBoxWidget* view, WPARAM count, LPARAM lParam)
{
    const int16_t* units = (const int16_t*)lParam;
    TabStops tabs;
    if (count == 1 && units && units[0] > 0)
        tabs.interval = TabUnitsToPixels(units[0]);
    else if (count > 1 && units)
        for (WPARAM i = 0; i < count; ++i)
            tabs.stops.push_back(TabUnitsToPixels(units[i]));
    view->SetTabs(tabs);
    return (GetWindowLong(hwnd, GWL_STYLE) & LBS_USETABSTOPS) ? TRUE : FALSE;
}

LRESULT ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ListBoxWidget* view = ViewOf(hwnd);
    if (view == nullptr)
        return DefWindowProc(hwnd, message, wParam, lParam);
    int16_t index = (int16_t)wParam;
    switch (message) {
    case WM_PAINT: PaintListBox(hwnd, view); return 0;
    case LB_ADDSTRING: return AddString(hwnd, view, lParam);
    case LB_INSERTSTRING: return InsertString(view, index, lParam);
    case LB_DELETESTRING: return DeleteString(view, index);
    case LB_RESETCONTENT: view->Model()->Clear(); return LB_OKAY;
    case LB_SETCURSEL: return SetCurSel(view, index);
    case LB_GETCURSEL: {
        int selected = view->Selected();
        return selected < 0 ? LB_ERR : selected;
    }
    case LB_GETCOUNT: return view->Model()->Count();
    case LB_GETTEXT: return GetText(view, index, (LPSTR)lParam);
    case LB_GETTEXTLEN: return GetTextLength(view, index);
    case LB_SETITEMDATA: return SetItemData(view, index, lParam);
    case LB_GETITEMDATA: return GetItemData(view, index);
    case LB_SETTABSTOPS: return SetTabStops(hwnd, view, wParam, lParam);
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void CreateListBox(WindowRecord* w, int x, int y, int width, int height)
{
    // As on the original platform, the list shows whole lines only: it is
    // made as much shorter as the last part line would take.
    int frame = (w->style & WS_BORDER) ? 1 : 0;
    int inside = height - 2 * frame;
    if (!(w->style & LBS_NOINTEGRALHEIGHT) && inside > kLineHeight)
        height = 2 * frame + inside / kLineHeight * kLineHeight;
    AttachControlWidget(w, new ListBoxWidget(w->hwnd, w->style), x, y, width, height);
}

}  // namespace

void RegisterListBox()
{
    RegisterPredefinedClass("LISTBOX", ListBoxProc, CreateListBox, 0);
}

}  // namespace win16::controls

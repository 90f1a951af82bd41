// SPDX-License-Identifier: MIT

// Dropped files: which windows take drops, a drop from a file manager on a
// window's surface, the files the program was handed at its start (or by a
// later start) given to its window as a drop, and the HDROP that
// WM_DROPFILES carries, a list of CP932 paths and the point of the drop.
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <string>
#include <vector>

#include "win16/codec.h"
#include "win16/handles_impl.h"
#include "win16/message.h"
#include "win16/shell.h"
#include "win16/msgbox_impl.h"
#include "win16/shell_impl.h"
#include "win16/window_impl.h"

namespace {

struct Drop {
    std::vector<std::string> paths;  // CP932
    POINT where;
};

// Every drop not yet finished.
win16::HandleTable<Drop>& Drops()
{
    static win16::HandleTable<Drop> table;
    return table;
}

std::vector<std::string> handedFiles;  // files this start was given, or handed over, not yet delivered
HWND handedTarget = 0;                 // the window they wait for; 0 for the first that takes drops
const int kHandedFilesRetryMs = 200;   // how often files held for a disabled window look again

// Marks a character that CP932 cannot write; it is no CP932 character itself.
const char kUnwritable = '\xFF';

// Converts character by character, so that a marker stands exactly where a
// character could not be written and a '?' of the name stays a '?'.
std::string DropPath(const std::string& utf8)
{
    std::string out;
    std::string piece;
    size_t i = 0;
    while (i < utf8.size()) {
        size_t len = win16::Utf8SequenceLength((unsigned char)utf8[i]);
        if (len > utf8.size() - i)
            len = utf8.size() - i;
        if (win16::Utf8ToCp932(std::string_view(utf8).substr(i, len), piece))
            out += piece;
        else
            out += kUnwritable;
        i += len;
    }
    return out;
}

std::vector<std::string> LocalFiles(const QMimeData* mime)
{
    std::vector<std::string> paths;
    if (mime == nullptr || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            paths.push_back(url.toLocalFile().toStdString());
    return paths;
}

}  // namespace

namespace win16::shell {

HDROP CreateDrop(const std::vector<std::string>& utf8Paths, POINT where)
{
    if (utf8Paths.empty())
        return 0;
    Drop drop;
    drop.where = where;
    // The first file is the one a drop is about and comes as it is; a
    // further one that CP932 cannot write is left out rather than handed
    // over spoilt.
    for (size_t i = 0; i < utf8Paths.size(); ++i)
        if (i == 0 || FirstUnwritable(utf8Paths[i]).empty())
            drop.paths.push_back(DropPath(utf8Paths[i]));
    return Drops().Add(std::move(drop));
}

// A program takes the first file of a drop: the drop is refused when that
// one cannot be written, whatever the others are.
bool RefuseDrop(HWND target, const std::vector<std::string>& utf8Paths)
{
    if (utf8Paths.empty() || FirstUnwritable(utf8Paths[0]).empty())
        return false;
    // The box waits for the drop's end: a modal loop inside the drop would
    // keep the drag's source waiting for its answer.
    std::string path = utf8Paths[0];
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [target, path] { RefuseUnwritablePath(target, path); }, Qt::QueuedConnection);
    return true;
}

void EnterDrag(QDragEnterEvent* e)
{
    if (!LocalFiles(e->mimeData()).empty())
        e->acceptProposedAction();
}

void DeliverDrop(HWND target, QDropEvent* e)
{
    std::vector<std::string> paths = LocalFiles(e->mimeData());
    if (paths.empty())
        return;
    if (RefuseDrop(target, paths)) {
        e->ignore();
        return;
    }
    QPoint at = e->position().toPoint();
    HDROP drop = CreateDrop(paths, POINT{(int16_t)at.x(), (int16_t)at.y()});
    if (drop == 0)
        return;
    e->acceptProposedAction();
    if (!PostMessage(target, WM_DROPFILES, drop, 0))
        DragFinish(drop);
}

void HandFiles(const std::vector<std::string>& files)
{
    handedFiles = files;
}

std::vector<std::string> TakeHandedFiles()
{
    std::vector<std::string> files;
    files.swap(handedFiles);
    return files;
}

static void DeliverStartFiles(HWND hwnd);

void DeliverHandedFiles(HWND hwnd, const std::vector<std::string>& files)
{
    WindowRecord* w = Wnd(hwnd);
    bool takes = w != nullptr && w->client && w->client->acceptDrops();
    if (!takes || !w->enabled) {
        handedFiles.insert(handedFiles.end(), files.begin(), files.end());
        handedTarget = hwnd;
        // A disabled window runs a modal loop of its own (a dialog, a
        // question): the desktop's drops do not reach it, and handed files
        // wait as well, or the editor would open over the question and
        // its answer could fall on another entry.  Nothing tells us when
        // it is enabled again, so the files look again a little later.
        if (takes)
            QTimer::singleShot(kHandedFilesRetryMs, [hwnd] { DeliverStartFiles(hwnd); });
        return;
    }
    if (RefuseDrop(hwnd, files))
        return;
    HDROP drop = CreateDrop(files, POINT{0, 0});
    if (drop != 0 && !PostMessage(hwnd, WM_DROPFILES, drop, 0))
        DragFinish(drop);
}

// The files the program was handed go to the window that takes drops, as
// if dropped on it.
static void DeliverStartFiles(HWND hwnd)
{
    if (handedFiles.empty() || (handedTarget != 0 && handedTarget != hwnd))
        return;
    std::vector<std::string> files;
    files.swap(handedFiles);
    handedTarget = 0;
    DeliverHandedFiles(hwnd, files);
}

}  // namespace win16::shell

void DragAcceptFiles(HWND hwnd, BOOL accept)
{
    win16::WindowRecord* w = win16::Wnd(hwnd);
    if (w == nullptr || !w->client)
        return;
    w->client->setAcceptDrops(accept != 0);
    if (accept)
        win16::shell::DeliverStartFiles(hwnd);
}

UINT DragQueryFile(HDROP hDrop, UINT index, LPSTR buffer, UINT size)
{
    Drop* drop = Drops().Find(hDrop);
    if (drop == nullptr)
        return 0;
    if (index == 0xFFFF)
        return (UINT)drop->paths.size();
    if (index >= drop->paths.size())
        return 0;
    const std::string& path = drop->paths[index];
    if (buffer == nullptr)
        return (UINT)path.size();
    if (size == 0)
        return 0;
    int fit = Cp932FitLength(path.c_str(), size - 1);
    Cp932CopyCut(buffer, path.c_str(), fit);
    return (UINT)fit;
}

BOOL DragQueryPoint(HDROP hDrop, POINT* point)
{
    Drop* drop = Drops().Find(hDrop);
    if (drop == nullptr)
        return FALSE;
    if (point != nullptr)
        *point = drop->where;
    return TRUE;
}

void DragFinish(HDROP hDrop)
{
    Drops().Remove(hDrop);
}

// Dropped files: the HDROP that WM_DROPFILES carries, a list of CP932 paths
// and the point of the drop.
#include <QCoreApplication>

#include <string>
#include <vector>

#include "win16/codec.h"
#include "win16/handles.h"
#include "win16/shell.h"
#include "win16/msgbox.h"
#include "win16/shell_impl.h"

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

// Marks a character that CP932 cannot write; it is no CP932 character itself.
const char unwritable = '\xFF';

size_t Utf8SequenceLength(unsigned char lead)
{
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 1;
}

// Converts character by character, so that a marker stands exactly where a
// character could not be written and a '?' of the name stays a '?'.
std::string DropPath(const std::string& utf8)
{
    std::string out;
    std::string piece;
    size_t i = 0;
    while (i < utf8.size()) {
        size_t len = Utf8SequenceLength((unsigned char)utf8[i]);
        if (len > utf8.size() - i)
            len = utf8.size() - i;
        if (win16::Utf8ToCp932(std::string_view(utf8).substr(i, len), piece))
            out += piece;
        else
            out += unwritable;
        i += len;
    }
    return out;
}

}  // namespace

namespace win16::shell {

HDROP CreateDrop(const std::vector<std::string>& utf8Paths, POINT where)
{
    if (utf8Paths.empty())
        return 0;
    Drop drop;
    drop.where = where;
    for (const std::string& path : utf8Paths)
        drop.paths.push_back(DropPath(path));
    return Drops().Add(std::move(drop));
}

bool RefuseDrop(HWND target, const std::vector<std::string>& utf8Paths)
{
    for (const std::string& path : utf8Paths) {
        if (FirstUnwritable(path).empty())
            continue;
        // The box waits for the drop's end: a modal loop inside the drop
        // would keep the drag's source waiting for its answer.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [target, path] { RefuseUnwritablePath(target, path); },
            Qt::QueuedConnection);
        return true;
    }
    return false;
}

}  // namespace win16::shell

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

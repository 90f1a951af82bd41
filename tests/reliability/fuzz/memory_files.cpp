// SPDX-License-Identifier: MIT

#include "memory_files.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/mainwnd.h"

namespace memfs {

// Keeps the program's files, message boxes, list lines and heap blocks in maps and vectors, so its
// load and save run with no disk or window. A test calls Reset with a fault plan, puts nodes into
// Files(), runs the program and reads back what the accessors return. CreateReplacementFile begins
// a save attempt and adds a node, _lwrite fills it through its handle, and MoveReplacementFile
// puts it under the target's name. These steps, like _lcommit and _lclose, ask Failing whether the
// plan stops them in the current attempt.
const char ModulePath[] = "/app/DAWNCALL.EXE";

namespace {

// Names its file instead of pointing to the node, so a handle whose file was removed or moved
// finds nothing rather than freed memory.
struct OpenFileRecord {
    std::string name;
    size_t position = 0;
    bool replacement = false;
};

std::map<std::string, Node> files;
std::map<HFILE, OpenFileRecord> handles;
std::vector<std::string> listLines;
std::string countLabel;
std::vector<Box> boxes;
bool quit = false;
Faults plan;
int attempt = 0;  // saves' attempts so far, counted at each new replacement
int retriesLeft = 0;
DWORD lastError = 0;
unsigned replacementCounter = 0;

// Handles take the lowest free number, as descriptors do.
HFILE NewHandle(const OpenFileRecord& record)
{
    HFILE h = 5;
    while (handles.count(h) != 0)
        ++h;
    handles[h] = record;
    return h;
}

// Attempts count from 1: with failures = 2, the first and second fail at the planned step and the
// third gets through.
bool Failing(Step step)
{
    return plan.step == step && attempt <= plan.failures;
}

// OpenFile tells its error through nErrCode alone and leaves lastError as it was.
void Fill(OFSTRUCT* info, LPCSTR path, UINT error)
{
    memset(info, 0, sizeof *info);
    info->cBytes = (BYTE)sizeof *info;
    info->nErrCode = error;
    snprintf(info->szPathName, sizeof info->szPathName, "%s", path);
}

// Null for an unknown handle and for one whose file is gone; in the second case record is still
// set.
Node* Find(HFILE file, OpenFileRecord** record = nullptr)
{
    auto open = handles.find(file);
    if (open == handles.end())
        return nullptr;
    auto node = files.find(open->second.name);
    if (record)
        *record = &open->second;
    return node == files.end() ? nullptr : &node->second;
}

}  // namespace

std::map<std::string, Node>& Files()
{
    return files;
}
std::vector<std::string>& ListLines()
{
    return listLines;
}
std::string& CountLabel()
{
    return countLabel;
}
std::vector<Box>& Boxes()
{
    return boxes;
}
bool TakeQuit()
{
    bool was = quit;
    quit = false;
    return was;
}
int OpenHandles()
{
    return (int)handles.size();
}

// Must run before a test places its files, since it empties the map. The replacement counter and
// heap blocks carry over.
void Reset(const Faults& faults)
{
    files.clear();
    handles.clear();
    listLines.clear();
    countLabel.clear();
    boxes.clear();
    quit = false;
    plan = faults;
    attempt = 0;
    retriesLeft = faults.retries;
    lastError = 0;
}

}  // namespace memfs

using namespace memfs;

HWND hList = 1;
HWND hCountLabel = 2;

HFILE OpenFile(LPCSTR path, OFSTRUCT* info, UINT style)
{
    auto node = files.find(path);
    if (style & OF_DELETE) {
        // The 1 returned for a deletion is no entry in handles, so there is nothing to close.
        bool found = node != files.end() && node->second.kind == Kind::Regular;
        if (found)
            files.erase(node);
        Fill(info, path, found ? 0 : ERROR_FILE_NOT_FOUND);
        return found ? (HFILE)1 : HFILE_ERROR;
    }
    UINT error = 0;
    if (node == files.end())
        error = ERROR_FILE_NOT_FOUND;
    else if (node->second.openError != 0)
        error = node->second.openError;
    else if (node->second.kind == Kind::Folder)
        error = ERROR_DIRECTORY;
    else if (node->second.kind == Kind::Fifo)
        error = ERROR_BAD_FILE_TYPE;
    else if ((style & 3) != OF_READ)
        error = ERROR_ACCESS_DENIED;  // the program writes through replacements only
    Fill(info, path, error);
    if (error != 0)
        return HFILE_ERROR;
    return NewHandle(OpenFileRecord{path, 0, false});
}

UINT _lread(HFILE file, void* buffer, UINT bytes)
{
    OpenFileRecord* record = nullptr;
    Node* node = Find(file, &record);
    if (node == nullptr)
        return (UINT)HFILE_ERROR;
    // Reads past the end come back short: of a 100-byte file, a read of 8 and then of 200 give 8
    // and 92, and the next gives 0.
    size_t left = node->bytes.size() > record->position ? node->bytes.size() - record->position : 0;
    size_t n = left < bytes ? left : bytes;
    memcpy(buffer, node->bytes.data() + record->position, n);
    record->position += n;
    return (UINT)n;
}

UINT _lwrite(HFILE file, const void* buffer, UINT bytes)
{
    Node* node = Find(file);
    if (node == nullptr)
        return (UINT)HFILE_ERROR;
    // A full disk takes part of a write.
    UINT n = Failing(Step::Write) ? bytes / 2 : bytes;
    node->bytes.append((const char*)buffer, n);
    return n;
}

HFILE _lclose(HFILE file)
{
    // The handle goes even when the close is made to fail, so a caller that gives up after the
    // error holds nothing open.
    bool known = handles.erase(file) == 1;
    return known && !Failing(Step::Close) ? 0 : HFILE_ERROR;
}

HFILE _lcommit(HFILE file)
{
    return Find(file) != nullptr && !Failing(Step::Commit) ? 0 : HFILE_ERROR;
}

HFILE CreateReplacementFile(LPCSTR target, LPSTR replacement, int size)
{
    // Counted before the first check, so a failed creation uses up an attempt too. A retry has to
    // come back here to get past the planned failures.
    ++attempt;
    if (Failing(Step::Create)) {
        lastError = ERROR_ACCESS_DENIED;
        return HFILE_ERROR;
    }
    char name[64];
    snprintf(name, sizeof name, ".new-%06u", ++replacementCounter % 1000000);
    std::string path = std::string(target) + name;
    // Equal length is refused as well, because the terminator needs a byte: a 20-character target
    // grows by 11 and needs a size of 32.
    if ((int)path.size() >= size) {
        lastError = ERROR_PATH_NOT_FOUND;
        return HFILE_ERROR;
    }
    files[path].bytes.reserve(16384);
    memcpy(replacement, path.c_str(), path.size() + 1);
    return NewHandle(OpenFileRecord{path, 0, true});
}

BOOL MoveReplacementFile(LPCSTR replacement, LPCSTR target, DWORD flags)
{
    auto from = files.find(replacement);
    auto to = files.find(target);
    // A refused move leaves both files in place; removing the replacement is up to the caller.
    if (from == files.end() || Failing(Step::Move) || (to != files.end() && to->second.kind == Kind::Folder)) {
        lastError = ERROR_ACCESS_DENIED;
        return FALSE;
    }
    Node moved = std::move(from->second);
    files.erase(from);
    files[target] = std::move(moved);
    // A failed flush still returns TRUE, as the file has already moved; only lastError tells of
    // it. The 0 otherwise keeps an older error from being taken for this one.
    lastError = (flags & MOVEFILE_WRITE_THROUGH) && Failing(Step::Flush) ? ERROR_WRITE_FAULT : 0;
    return TRUE;
}

void RemoveStaleReplacements(LPCSTR target, LPCVOID, UINT, DWORD)
{
    std::string prefix = std::string(target) + ".new";
    for (auto it = files.begin(); it != files.end();) {
        const std::string& name = it->first;
        // Takes ".new" itself or ".new-" with six more characters: ".new-ab12CD" matches, ".newer"
        // does not.
        bool ours = name.compare(0, prefix.size(), prefix) == 0 &&
                    (name.size() == prefix.size() || (name.size() == prefix.size() + 7 && name[prefix.size()] == '-'));
        it = ours && it->second.kind == Kind::Regular ? files.erase(it) : std::next(it);
    }
}

DWORD GetLastError()
{
    return lastError;
}

int GetPlacedFileName(LPCSTR path, LPSTR buffer, int size)
{
    int length = (int)strlen(path);
    if (length >= size)
        return 0;
    memcpy(buffer, path, (size_t)length + 1);
    return length;
}

int GetModuleFileName(HINSTANCE, LPSTR buffer, int size)
{
    int length = (int)strlen(ModulePath);
    if (length >= size)
        return 0;
    memcpy(buffer, ModulePath, (size_t)length + 1);
    return length;
}

int MessageBox(HWND, LPCSTR text, LPCSTR caption, UINT style)
{
    boxes.push_back(Box{text ? text : "", caption ? caption : "", caption != nullptr, style});
    // The mask drops the icon bits. With one retry planned, the first box answers Retry and later
    // ones Cancel.
    if ((style & 0x0F) == MB_RETRYCANCEL)
        return retriesLeft-- > 0 ? IDRETRY : IDCANCEL;
    return IDOK;
}

void PostQuitMessage(int)
{
    quit = true;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM, LPARAM lParam)
{
    if (hwnd == hList) {
        switch (message) {
        case LB_RESETCONTENT: listLines.clear(); return 0;
        case LB_ADDSTRING: listLines.push_back((const char*)lParam); return (LRESULT)listLines.size() - 1;
        case LB_GETCOUNT: return (LRESULT)listLines.size();
        default: return 0;
        }
    }
    if (hwnd == hCountLabel && message == WM_SETTEXT)
        countLabel = (const char*)lParam;
    return 0;
}

// Blocks take the lowest free number; the sort holds one at a time.
namespace {
std::map<HGLOBAL, void*> blocks;
}  // namespace

HGLOBAL GlobalAlloc(UINT, DWORD bytes)
{
    // At least one byte is asked for, so null can only mean that memory ran out. The contents are
    // not cleared.
    void* memory = malloc(bytes ? bytes : 1);
    if (memory == nullptr)
        return 0;
    HGLOBAL block = 1;
    while (blocks.count(block) != 0)
        ++block;
    blocks[block] = memory;
    return block;
}

void* GlobalLock(HGLOBAL block)
{
    auto it = blocks.find(block);
    return it == blocks.end() ? nullptr : it->second;
}

BOOL GlobalUnlock(HGLOBAL)
{
    return FALSE;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    auto it = blocks.find(block);
    // An unknown block is handed back, which signals failure; success returns 0.
    if (it == blocks.end())
        return block;
    free(it->second);
    blocks.erase(it);
    return 0;
}

LPSTR lstrcpy(LPSTR dst, LPCSTR src)
{
    return strcpy(dst, src);
}

// The platform's limit of 1024 bytes; the program's texts stay far below it.
int wsprintf(LPSTR buffer, LPCSTR format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, 1024, format, args);
    va_end(args);
    return n < 0 ? 0 : std::min(n, 1023);
}

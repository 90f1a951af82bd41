// SPDX-License-Identifier: MIT

#include "win16/resource.h"

#include <string.h>
#include <strings.h>

namespace {

// A name may be a string or an integer in pointer form. If either side is an integer, the pointer
// values are compared and neither is read as text.
bool SameName(LPCSTR a, LPCSTR b)
{
    if (IS_INTRESOURCE(a) || IS_INTRESOURCE(b))
        return a == b;
    return strcasecmp(a, b) == 0;
}

// Walks the table in order, so the first of two equal names wins. Null entries are skipped, and
// the result points into the table itself.
template <typename T> const T* Find(const T* const* list, int count, LPCSTR name)
{
    if (name == nullptr)
        return nullptr;
    for (int i = 0; i < count; ++i)
        if (list[i] && SameName(list[i]->name, name))
            return list[i];
    return nullptr;
}

}  // namespace

const DLGTEMPLATE_DEF* FindDialogResource(LPCSTR name)
{
    return Find(ModuleResources.dialogs, ModuleResources.dialogCount, name);
}

const MENU_DEF* FindMenuResource(LPCSTR name)
{
    return Find(ModuleResources.menus, ModuleResources.menuCount, name);
}

const ICON_DEF* FindIconResource(LPCSTR name)
{
    return Find(ModuleResources.icons, ModuleResources.iconCount, name);
}

LPCSTR FindSpokenName(LPCSTR window, int16_t id)
{
    if (window == nullptr)
        return nullptr;
    for (int i = 0; i < ModuleResources.spokenNameCount; ++i) {
        const SPOKENNAME_DEF& s = ModuleResources.spokenNames[i];
        // Both must match, since the same id can occur in several windows.
        if (s.id == id && SameName(s.window, window))
            return s.name;
    }
    return nullptr;
}

LPCSTR FindSpokenWord(LPCSTR shown)
{
    if (shown == nullptr)
        return nullptr;
    // Signs are compared exactly, case included, unlike resource names.
    for (int i = 0; i < ModuleResources.spokenWordCount; ++i)
        if (strcmp(ModuleResources.spokenWords[i].shown, shown) == 0)
            return ModuleResources.spokenWords[i].spoken;
    return nullptr;
}

// SPDX-License-Identifier: MIT
#include "win16/xprops_impl.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace win16::xprops {

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    // A window is looked at ten times a second while its manager is waited
    // for: the names are asked once.  Every connection of ours goes to the
    // one display, where an atom is the same for all.
    static std::map<std::string, xcb_atom_t> known;
    std::string key = name;
    auto it = known.find(key);
    if (it != known.end())
        return it->second;
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), nullptr);
    xcb_atom_t atom = reply ? reply->atom : (xcb_atom_t)XCB_ATOM_NONE;
    free(reply);
    if (atom != XCB_ATOM_NONE)
        known.emplace(key, atom);
    return atom;
}

std::optional<std::vector<uint32_t>> Items(xcb_connection_t* c, xcb_window_t window, const char* name)
{
    if (c == nullptr || window == 0)
        return std::nullopt;
    xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, window, Atom(c, name), XCB_GET_PROPERTY_TYPE_ANY, 0, 64);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    std::optional<std::vector<uint32_t>> items;
    if (reply && reply->type != XCB_ATOM_NONE && reply->format == 32) {
        auto* data = static_cast<uint32_t*>(xcb_get_property_value(reply));
        items.emplace(data, data + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return items;
}

std::optional<uint32_t> ManagerState(xcb_connection_t* c, xcb_window_t window)
{
    std::optional<std::vector<uint32_t>> state = Items(c, window, "WM_STATE");
    if (!state || state->empty())
        return std::nullopt;
    return state->front();
}

}  // namespace win16::xprops

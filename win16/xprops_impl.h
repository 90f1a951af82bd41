// SPDX-License-Identifier: MIT
// What an X window manager says of a window, read alike by minimizing
// (trayicon.cpp, on Qt's connection) and by the start of a program
// minimized (startminimized.cpp, on a connection of its own).
// Layer-internal.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace win16::xprops {

// The ICCCM's window states, as WM_STATE holds them and WM_CHANGE_STATE
// asks for them.
constexpr uint32_t kNormalState = 1;
constexpr uint32_t kIconicState = 3;

// An atom, asked of the server once a run.
xcb_atom_t Atom(xcb_connection_t* c, const char* name);

// The 32-bit items of a window's property; nothing when it has none.
std::optional<std::vector<uint32_t>> Items(xcb_connection_t* c, xcb_window_t window, const char* name);

// WM_STATE's state; nothing while no manager has taken the window in.
std::optional<uint32_t> ManagerState(xcb_connection_t* c, xcb_window_t window);

}  // namespace win16::xprops

# SPDX-License-Identifier: MIT
"""A small connection to an X server of the tests, through libxcb.

The end-to-end tests wait on the server's state many times a second: the
window that holds the input focus, who owns the window manager's selection,
a window's properties and map state, the picture on the screen.  Asking the
server directly is cheap, sees what the X tools cannot (selection owners),
and never ends the test's process: unlike Xlib, libxcb reports a lost
connection as an error of the connection instead of exiting.
"""
import ctypes
import ctypes.util


class _Cookie(ctypes.Structure):
    _fields_ = [("sequence", ctypes.c_uint)]


class _ScreenIterator(ctypes.Structure):
    _fields_ = [("data", ctypes.c_void_p), ("rem", ctypes.c_int), ("index", ctypes.c_int)]


class _Reply(ctypes.Structure):
    """The head every reply starts with, and the first words after it."""
    _fields_ = [("response_type", ctypes.c_uint8), ("detail", ctypes.c_uint8), ("sequence", ctypes.c_uint16),
                ("length", ctypes.c_uint32), ("word", ctypes.c_uint32 * 6)]


class _AttributesReply(ctypes.Structure):
    _fields_ = [("response_type", ctypes.c_uint8), ("backing_store", ctypes.c_uint8), ("sequence", ctypes.c_uint16),
                ("length", ctypes.c_uint32), ("visual", ctypes.c_uint32), ("window_class", ctypes.c_uint16),
                ("bit_gravity", ctypes.c_uint8), ("win_gravity", ctypes.c_uint8), ("backing_planes", ctypes.c_uint32),
                ("backing_pixel", ctypes.c_uint32), ("save_under", ctypes.c_uint8),
                ("map_is_installed", ctypes.c_uint8), ("map_state", ctypes.c_uint8)]


def _library():
    xcb = ctypes.CDLL(ctypes.util.find_library("xcb") or "libxcb.so.1")
    libc = ctypes.CDLL(None)
    p, u8, u16, u32 = ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint16, ctypes.c_uint32
    for name, result, args in (
            ("xcb_connect", p, [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]),
            ("xcb_connection_has_error", ctypes.c_int, [p]),
            ("xcb_disconnect", None, [p]),
            ("xcb_get_setup", p, [p]),
            ("xcb_setup_roots_iterator", _ScreenIterator, [p]),
            ("xcb_intern_atom", _Cookie, [p, u8, u16, ctypes.c_char_p]),
            ("xcb_get_selection_owner", _Cookie, [p, u32]),
            ("xcb_get_input_focus", _Cookie, [p]),
            ("xcb_query_tree", _Cookie, [p, u32]),
            ("xcb_query_tree_children", ctypes.POINTER(u32), [p]),
            ("xcb_query_tree_children_length", ctypes.c_int, [p]),
            ("xcb_get_property", _Cookie, [p, u8, u32, u32, u32, u32, u32]),
            ("xcb_get_property_value", p, [p]),
            ("xcb_get_property_value_length", ctypes.c_int, [p]),
            ("xcb_get_window_attributes", _Cookie, [p, u32]),
            ("xcb_get_image", _Cookie, [p, u8, u32, ctypes.c_int16, ctypes.c_int16, u16, u16, u32]),
            ("xcb_get_image_data", p, [p]),
            ("xcb_get_image_data_length", ctypes.c_int, [p]),
            ("xcb_change_window_attributes", _Cookie, [p, u32, u32, ctypes.POINTER(u32)]),
            ("xcb_poll_for_event", p, [p]),
            ("xcb_generate_id", u32, [p]),
            ("xcb_create_window", _Cookie, [p, u8, u32, u32, ctypes.c_int16, ctypes.c_int16, u16, u16, u16, u16,
                                            u32, u32, ctypes.c_void_p]),
            ("xcb_delete_property", _Cookie, [p, u32, u32]),
            ("xcb_send_event", _Cookie, [p, u8, u32, u32, ctypes.c_char_p]),
            ("xcb_grab_pointer", _Cookie, [p, u8, u32, u16, u8, u8, u32, u32, u32]),
            ("xcb_ungrab_pointer", _Cookie, [p, u32]),
            ("xcb_flush", ctypes.c_int, [p])):
        function = getattr(xcb, name)
        function.restype, function.argtypes = result, args
    for name in ("xcb_intern_atom_reply", "xcb_get_selection_owner_reply", "xcb_get_input_focus_reply",
                 "xcb_query_tree_reply", "xcb_get_property_reply", "xcb_get_window_attributes_reply",
                 "xcb_get_image_reply", "xcb_grab_pointer_reply"):
        function = getattr(xcb, name)
        function.restype, function.argtypes = p, [p, _Cookie, ctypes.POINTER(p)]
    libc.free.restype, libc.free.argtypes = None, [p]
    return xcb, libc


_xcb, _libc = _library()

# Values of the protocol.
ANY_PROPERTY_TYPE = 0
IMAGE_FORMAT_Z_PIXMAP = 2
MAP_STATES = ("unmapped", "unviewable", "viewable")
CW_EVENT_MASK = 0x800
EVENT_MASK_PROPERTY_CHANGE = 0x400000
PROPERTY_NOTIFY = 28
CLIENT_MESSAGE = 33
WINDOW_CLASS_INPUT_ONLY = 2
EVENT_MASK_SUBSTRUCTURE = 0x80000 | 0x100000  # notify and redirect: what a manager hears on the root
GRAB_MODE_ASYNC = 1
GRAB_SUCCESS = 0
CURRENT_TIME = 0


class _PropertyNotify(ctypes.Structure):
    _fields_ = [("response_type", ctypes.c_uint8), ("pad0", ctypes.c_uint8), ("sequence", ctypes.c_uint16),
                ("window", ctypes.c_uint32), ("atom", ctypes.c_uint32), ("time", ctypes.c_uint32),
                ("state", ctypes.c_uint8)]


class ConnectionLost(Exception):
    """The X server went away (or never answered)."""


class Connection:
    """One connection to the display named (":3"), kept open while it serves."""

    def __init__(self, display):
        self.display = display
        self._c = _xcb.xcb_connect(display.encode(), None)
        if _xcb.xcb_connection_has_error(self._c):
            _xcb.xcb_disconnect(self._c)
            self._c = None
            raise ConnectionLost("cannot connect to the X server %s" % display)
        screen = _xcb.xcb_setup_roots_iterator(_xcb.xcb_get_setup(self._c)).data
        # xcb_screen_t starts with its root window.
        self.root = ctypes.c_uint32.from_address(screen).value
        self._atoms = {}
        self._changes = {}
        self._asking_window = None

    def close(self):
        if self._c:
            _xcb.xcb_disconnect(self._c)
            self._c = None

    def _reply(self, name, cookie):
        """The reply to a request, or None when the server answered with an
        error (a window that is gone); it must be handed to _free."""
        if self._c is None:
            raise ConnectionLost("the connection to %s is closed" % self.display)
        error = ctypes.c_void_p()
        reply = getattr(_xcb, name + "_reply")(self._c, cookie, ctypes.byref(error))
        if error.value:
            _libc.free(error)
        if not reply:
            if _xcb.xcb_connection_has_error(self._c):
                raise ConnectionLost("the X server %s went away" % self.display)
            return None
        return reply

    def _words(self, name, *args):
        """The words after the head of a reply, or None on an error."""
        reply = self._reply(name, getattr(_xcb, name)(self._c, *args))
        if reply is None:
            return None
        try:
            return _Reply.from_address(reply).detail, list(_Reply.from_address(reply).word)
        finally:
            _libc.free(reply)

    def atom(self, name):
        if name not in self._atoms:
            data = name.encode()
            self._atoms[name] = self._words("xcb_intern_atom", 0, len(data), data)[1][0]
        return self._atoms[name]

    def selection_owner(self, name):
        """The window that owns a selection ("WM_S0"), 0 when none does."""
        return self._words("xcb_get_selection_owner", self.atom(name))[1][0]

    def input_focus(self):
        """The window that holds the input focus (0 for none, 1 for the pointer's root)."""
        return self._words("xcb_get_input_focus")[1][0]

    def parent(self, window):
        """The window's parent, or None when the window is gone or is the root."""
        words = self._words("xcb_query_tree", window)
        return words[1][1] or None if words else None

    def ancestors(self, window):
        """The window and its parents up to the root."""
        chain = []
        while window:
            chain.append(window)
            window = self.parent(window)
        return chain

    def property(self, window, name, length=1024):
        """A property's (type name, format, value as bytes), or None when
        the window lacks it or is gone."""
        cookie = _xcb.xcb_get_property(self._c, 0, window, self.atom(name), ANY_PROPERTY_TYPE, 0, length)
        reply = self._reply("xcb_get_property", cookie)
        if reply is None:
            return None
        try:
            head = _Reply.from_address(reply)
            if head.word[0] == 0:  # no property of that name
                return None
            size = _xcb.xcb_get_property_value_length(reply)
            value = ctypes.string_at(_xcb.xcb_get_property_value(reply), size)
            return head.word[0], head.detail, value
        finally:
            _libc.free(reply)

    def cardinals(self, window, name):
        """A property of 32-bit values (windows, atoms, cardinals) as a list;
        empty when the window lacks it."""
        found = self.property(window, name)
        if found is None or found[1] != 32:
            return []
        value = found[2]
        return [int.from_bytes(value[i:i + 4], "little") for i in range(0, len(value) - 3, 4)]

    def watch_properties(self, window):
        """Has the server report every change of the window's properties
        from now on (property_changes counts them)."""
        mask = (ctypes.c_uint32 * 1)(EVENT_MASK_PROPERTY_CHANGE)
        _xcb.xcb_change_window_attributes(self._c, window, CW_EVENT_MASK, mask)
        # A request with a reply makes sure the server has taken the one before.
        self.input_focus()

    def property_changes(self, window, name):
        """How often the named property of a watched window has changed (set,
        replaced or deleted) since watch_properties."""
        while True:
            event = _xcb.xcb_poll_for_event(self._c)
            if not event:
                break
            try:
                notify = _PropertyNotify.from_address(event)
                if notify.response_type & 0x7F == PROPERTY_NOTIFY:
                    key = (notify.window, notify.atom)
                    self._changes[key] = self._changes.get(key, 0) + 1
            finally:
                _libc.free(event)
        return self._changes.get((window, self.atom(name)), 0)

    def ask_frame_extents(self):
        """Asks the window manager for the frame it would give a window of
        ours that is never shown; returns a function that tells whether it
        has answered.  The manager answers by setting the window's
        _NET_FRAME_EXTENTS, and it reads its events in order: once the answer
        is there it has taken every event the server sent it before the
        question (a click on a title bar, say)."""
        name = "_NET_FRAME_EXTENTS"
        if self._asking_window is None:
            self._asking_window = _xcb.xcb_generate_id(self._c)
            _xcb.xcb_create_window(self._c, 0, self._asking_window, self.root, 0, 0, 1, 1, 0,
                                   WINDOW_CLASS_INPUT_ONLY, 0, 0, None)
            self.watch_properties(self._asking_window)
        window = self._asking_window
        # The last answer goes first, and the count is taken after its
        # removal has been reported.
        _xcb.xcb_delete_property(self._c, window, self.atom(name))
        self.input_focus()
        before = self.property_changes(window, name)
        # xcb_client_message_event_t: type, format 32, sequence, window, type
        # of message, five words of data (none here).
        event = bytes([CLIENT_MESSAGE, 32, 0, 0]) + window.to_bytes(4, "little")
        event += self.atom("_NET_REQUEST_FRAME_EXTENTS").to_bytes(4, "little") + bytes(20)
        _xcb.xcb_send_event(self._c, 0, self.root, EVENT_MASK_SUBSTRUCTURE, event)
        self.input_focus()
        return lambda: self.property_changes(window, name) > before

    def pointer_grabbed(self):
        """Whether another client holds the pointer (a window manager reading
        a click on a frame, or moving a window).  Finding it free takes it for
        an instant, as any client may, and gives it back at once."""
        cookie = _xcb.xcb_grab_pointer(self._c, 0, self.root, 0, GRAB_MODE_ASYNC, GRAB_MODE_ASYNC, 0, 0,
                                       CURRENT_TIME)
        reply = self._reply("xcb_grab_pointer", cookie)
        if reply is None:
            return False
        try:
            status = _Reply.from_address(reply).detail
        finally:
            _libc.free(reply)
        if status == GRAB_SUCCESS:
            _xcb.xcb_ungrab_pointer(self._c, CURRENT_TIME)
            self.input_focus()
        return status != GRAB_SUCCESS

    def map_state(self, window):
        """"unmapped", "unviewable" or "viewable"; None when the window is gone."""
        reply = self._reply("xcb_get_window_attributes", _xcb.xcb_get_window_attributes(self._c, window))
        if reply is None:
            return None
        try:
            return MAP_STATES[_AttributesReply.from_address(reply).map_state]
        finally:
            _libc.free(reply)

    def root_picture(self, width, height):
        """The screen's pixels as RGB bytes, row by row (a 24-bit screen)."""
        cookie = _xcb.xcb_get_image(self._c, IMAGE_FORMAT_Z_PIXMAP, self.root, 0, 0, width, height, 0xFFFFFFFF)
        reply = self._reply("xcb_get_image", cookie)
        if reply is None:
            raise ConnectionLost("the X server %s gave no picture" % self.display)
        try:
            data = ctypes.string_at(_xcb.xcb_get_image_data(reply), _xcb.xcb_get_image_data_length(reply))
        finally:
            _libc.free(reply)
        # Four bytes a pixel, blue first, on a little-endian 24-bit screen.
        if len(data) != 4 * width * height:
            raise ValueError("a picture of %d bytes for %d x %d pixels" % (len(data), width, height))
        rgb = bytearray(3 * width * height)
        rgb[0::3], rgb[1::3], rgb[2::3] = data[2::4], data[1::4], data[0::4]
        return bytes(rgb)

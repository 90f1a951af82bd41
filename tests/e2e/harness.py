# SPDX-License-Identifier: MIT

"""What every end-to-end test of DAWNCALL stands on.

Each test runs the built program as a person runs it: a copy of the
executable in a fresh folder of its own (so that the profile file beside it is
the test's own), on an X server of its own (Xvfb) with a real window manager
(openbox), driven only through its windows, the keyboard, the mouse and its
files.  The clock the program sees is set with libfaketime; Qt's timers keep
real time because the monotonic clock is left alone.

Everything a test starts runs in a process group of its own and is stopped
by that group when the test ends, however it ends; each display has a D-Bus
session bus of its own, so nothing starts one of its own that would outlive
the test.  Everything a test starts carries a mark in its environment, and a
test fails when a process with its mark is still running after it (such a
process is ended then).  When a test fails, a screenshot of its display is
left in the test's output folder and the failure message says where.

A test waits for the state its next step needs, never for a time, and is
never run again when it fails: the X input focus on a window before keys go
to it, a picture that no longer changes before it is compared, a window
manager that owns the screen before windows are mapped.  The X server and
the window manager are watched through every wait: when one ends, the wait
fails at once and says so.

Run a test file as

    python3 test_<name>.py --program <dawncall> --output <folder> [--drag-source <e2e_drag_source>]

It exits with 77 (taken as "skipped") when a tool that the tests need is not
installed.
"""
import argparse
import calendar
import contextlib
import functools
import glob
import os
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import uuid

import leftovers
import xconnection

# ---------------------------------------------------------------------------
# Configuration from the command line
# ---------------------------------------------------------------------------


class Config:
    program = None      # the built executable
    drag_source = None  # the drag source of the tests, when built
    output = None       # this test file's output folder


TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "import", "xclip", "xmessage", "dbus-daemon")

# The window managers a test can ask for, each with its command.  Each reads
# the hints a window gives in its own way, so what depends on them is tried
# under more than one.  A test whose manager is not installed is skipped.
WINDOW_MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "xfwm4": ["xfwm4", "--compositor=off", "--sm-client-disable"],
    # A tiling manager that never iconifies a window.  It reads the
    # configuration below from the test's home ({home}): no bar, no wizard.
    "i3": ["i3", "-c", "{home}/i3.config"],
}

CONFIGURATIONS = {
    "i3": ("i3.config", "# i3 config file (v4)\nfont pango:monospace 8\n"),
}

# A manager that draws no frame of its own sets no _NET_FRAME_EXTENTS: that
# it has taken a window in shows in the window's WM_STATE instead.
FRAMELESS_MANAGERS = ("i3",)

FAKETIME_LIBRARY_PATTERNS = (
    "/usr/lib/*/faketime/libfaketime.so.1",
    "/usr/lib/faketime/libfaketime.so.1",
    "/usr/local/lib/faketime/libfaketime.so.1",
)


def faketime_library():
    for pattern in FAKETIME_LIBRARY_PATTERNS:
        found = sorted(glob.glob(pattern))
        if found:
            return found[0]
    return None


def main():
    """Entry of every test file: reads the options, checks the tools, runs the tests."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--drag-source")
    options, rest = parser.parse_known_args()
    Config.program = os.path.abspath(options.program)
    Config.drag_source = os.path.abspath(options.drag_source) if options.drag_source else None
    Config.output = os.path.abspath(options.output)

    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if faketime_library() is None:
        missing.append("libfaketime")
    if missing:
        print("skipped: not installed: " + ", ".join(missing))
        sys.exit(77)
    if not os.access(Config.program, os.X_OK):
        print("the program is not built: " + Config.program)
        sys.exit(1)

    # Only this run's leftovers stay in the output folder.
    shutil.rmtree(Config.output, ignore_errors=True)
    os.makedirs(Config.output)
    program = unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, exit=False)
    sys.exit(0 if program.result.wasSuccessful() else 1)


# ---------------------------------------------------------------------------
# Waiting
# ---------------------------------------------------------------------------

# How long to wait, in seconds, for what the program should do at once: long,
# because the tests share the machine with others and a busy machine is slow;
# a passing test never waits this long.
PATIENCE = 20


# The processes that every wait watches (the X server, the window manager):
# when one of them ends, nothing a test waits for can come any more.
_watched = []


def watch(process, what):
    """Has every wait fail at once when process ends."""
    _watched.append((process, what))


def unwatch(process):
    """Stops watching process, for a test that ends it on purpose."""
    _watched[:] = [(p, what) for p, what in _watched if p is not process]


def unwatch_all():
    del _watched[:]


def check_watched():
    for process, what in _watched:
        status = process.poll()
        if status is not None:
            raise AssertionError("%s ended (exit status %d; see %s.log)" % (what, status, process.name))


def wait_for(condition, timeout, what, interval=0.05):
    """Polls condition until it gives a true value, which is returned."""
    started = time.monotonic()
    deadline = started + timeout
    while True:
        try:
            check_watched()
        except AssertionError as error:
            raise AssertionError("%s while waiting for %s" % (error, what)) from None
        value = condition()
        if value:
            # Long waits are worth knowing about when a run is slow.
            if time.monotonic() - started > 2:
                print("waited %.1f s for %s" % (time.monotonic() - started, what), file=sys.stderr)
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out after %.0f s waiting for %s" % (timeout, what))
        time.sleep(interval)


# ---------------------------------------------------------------------------
# Processes
# ---------------------------------------------------------------------------


class Processes:
    """The processes a test has started, each the leader of its own group."""

    # The name of the mark in the environment of everything a test starts.
    MARK = "DAWNCALL_E2E_TEST"

    def __init__(self, log_folder):
        self.log_folder = log_folder
        self.started = []
        self.mark = uuid.uuid4().hex

    def start(self, argv, env, name, cwd=None, pass_fds=(), stdin=None, user=None):
        """Starts a process with its output in <name>.log; stdin is a path or None;
        user is the (uid, gid) it runs as, or None for ours."""
        env = dict(env, **{self.MARK: self.mark})
        log = open(os.path.join(self.log_folder, name + ".log"), "ab")
        source = open(stdin, "rb") if stdin else subprocess.DEVNULL
        identity = dict(user=user[0], group=user[1], extra_groups=[]) if user else {}
        try:
            process = subprocess.Popen(argv, env=env, cwd=cwd, stdin=source, stdout=log, stderr=subprocess.STDOUT,
                                       start_new_session=True, pass_fds=pass_fds, **identity)
        finally:
            log.close()
            if stdin:
                source.close()
        process.name = name
        self.started.append(process)
        return process

    def start_announcing(self, argv_of, env, name):
        """Starts a process that writes one line to a descriptor it is given
        (argv_of(descriptor) is its command line) once it is ready; returns
        the process and that line."""
        reader, writer = os.pipe()
        try:
            process = self.start(argv_of(writer), env, name, pass_fds=(writer,))
        finally:
            os.close(writer)
        line = b""
        deadline = time.monotonic() + PATIENCE
        try:
            while not line.endswith(b"\n"):
                remaining = deadline - time.monotonic()
                if remaining <= 0 or not select.select([reader], [], [], remaining)[0]:
                    raise AssertionError("%s did not start (see %s.log)" % (argv_of(writer)[0], name))
                chunk = os.read(reader, 256)
                if not chunk:
                    raise AssertionError("%s ended at start-up (see %s.log)" % (argv_of(writer)[0], name))
                line += chunk
        finally:
            os.close(reader)
        return process, line.decode().strip()

    def end(self, process):
        """Stops one process before the end of the test."""
        self.stop(process)
        self.started.remove(process)

    @staticmethod
    def stop(process, grace=3.0):
        """Ends the process's whole group: politely, then for good."""
        for sig, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, 5.0)):
            try:
                os.killpg(process.pid, sig)
            except ProcessLookupError:
                pass
            try:
                process.wait(wait)
                # The leader has gone; members of its group may linger.
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                return
            except subprocess.TimeoutExpired:
                continue
            return

    def stop_all(self):
        while self.started:
            self.stop(self.started.pop())

    def left_running(self):
        """The processes with this test's mark that still run after stop_all,
        (pid, command line) each.  The members of a group just stopped end
        within moments; what still runs after PATIENCE left the groups (a
        daemon of its own session) and is ended here."""
        mark = "%s=%s" % (self.MARK, self.mark)
        deadline = time.monotonic() + PATIENCE
        while True:
            left = leftovers.marked(mark)
            if not left or time.monotonic() > deadline:
                leftovers.end(left)
                return left
            time.sleep(0.05)


# ---------------------------------------------------------------------------
# Pictures
# ---------------------------------------------------------------------------


class Picture:
    """An RGB picture of the screen, as ImageMagick's import writes it (PPM)."""

    def __init__(self, data):
        # "P6 <width> <height> <maxval>", one whitespace byte, then the pixels.
        header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        if header is None or int(header.group(3)) != 255:
            raise ValueError("not an 8-bit PPM picture")
        self.width, self.height = int(header.group(1)), int(header.group(2))
        self.pixels = data[header.end():header.end() + 3 * self.width * self.height]

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.pixels[i:i + 3])

    def region(self, x, y, width, height):
        """The pixels of a rectangle, row by row, as bytes; for comparing areas."""
        rows = []
        for row in range(y, y + height):
            i = 3 * (row * self.width + x)
            rows.append(self.pixels[i:i + 3 * width])
        return b"".join(rows)

    def colours(self, x, y, width, height):
        """How often each colour occurs in a rectangle."""
        counts = {}
        data = self.region(x, y, width, height)
        for i in range(0, len(data), 3):
            colour = tuple(data[i:i + 3])
            counts[colour] = counts.get(colour, 0) + 1
        return counts


def rgb_of(colorref):
    """A colour of the program (0x00BBGGRR) as (red, green, blue)."""
    return (colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF)


# ---------------------------------------------------------------------------
# The X server, its window manager, and driving windows
# ---------------------------------------------------------------------------

SCREEN_WIDTH, SCREEN_HEIGHT = 1024, 768


# The states a window manager gives a window in WM_STATE.
WM_STATE_NORMAL, WM_STATE_ICONIC = 1, 3


def ere_escape(text):
    """text as a POSIX extended regular expression that matches it alone (xdotool's patterns)."""
    return "".join("\\" + c if c in ".[]()*+?{}|^$\\" else c for c in text)


class Display:
    """An Xvfb of its own with a D-Bus session bus and a window manager on it
    (openbox unless another is named), and the X tools to drive it."""

    def __init__(self, processes, home, window_manager="openbox"):
        self.processes = processes
        self.home = home
        self.window_manager_name = window_manager
        self.number = self._start_server()
        self.env = self._environment()
        self.x = self._connect()
        self._start_session_bus()
        self._start_window_manager()

    def close(self):
        self.x.close()

    # ---- setting up ----

    def _start_server(self):
        # Xvfb tries display numbers itself until it finds a free one and then
        # writes that number to the descriptor; so tests running side by side
        # never meet on one display.
        self.server, number = self.processes.start_announcing(
            lambda fd: ["Xvfb", "-displayfd", str(fd), "-screen", "0", "%dx%dx24" % (SCREEN_WIDTH, SCREEN_HEIGHT),
                        "-nolisten", "tcp", "-noreset"], dict(os.environ), "xvfb")
        watch(self.server, "the X server")
        return int(number)

    def _environment(self):
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("LC_", "QT_", "XDG_", "FAKETIME", "WAYLAND", "DBUS_"))
               and key not in ("LANG", "LANGUAGE", "LD_PRELOAD", "XAUTHORITY", "SESSION_MANAGER", "TZ")}
        env.update({
            "DISPLAY": ":%d" % self.number,
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "LANG": "C.UTF-8",
            "TZ": "UTC",
            "QT_QPA_PLATFORM": "xcb",
        })
        return env

    def _connect(self):
        """A connection of the harness's own, for the state it waits on."""
        # Xvfb writes its number once it listens; a connection now is taken.
        return xconnection.Connection(":%d" % self.number)

    def _start_session_bus(self):
        """A D-Bus session bus for the display's programs, ended with the test.
        Without it, xfwm4 (through GTK and its settings) and others would
        each launch a bus of their own for the display, outside the test's
        process groups: they would run on after it."""
        self.session_bus, address = self.processes.start_announcing(
            lambda fd: ["dbus-daemon", "--session", "--nofork", "--print-address=%d" % fd], self.env, "dbus")
        watch(self.session_bus, "the session bus")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _start_window_manager(self):
        name = self.window_manager_name
        if name in CONFIGURATIONS:
            file_name, text = CONFIGURATIONS[name]
            with open(os.path.join(self.home, file_name), "w") as f:
                f.write(text)
        argv = [arg.replace("{home}", self.home) for arg in WINDOW_MANAGERS[name]]
        self.window_manager = self.processes.start(argv, self.env, name)
        watch(self.window_manager, name)
        # A manager owns the screen once it holds the manager selection WM_S0,
        # has put up its check window (_NET_SUPPORTING_WM_CHECK on the root,
        # naming a window that names itself) and has set up its desktops
        # (_NET_CURRENT_DESKTOP), in that order.  A window mapped before the
        # last of these may never be taken in: openbox loses such a map
        # request now and then, and xfwm4 reads its settings over D-Bus
        # between taking the selection and setting the rest up.
        wait_for(self._manager_ready, PATIENCE, "%s to own the screen" % name)
        # And one window, mapped now, is taken in: the proof that it manages.
        probe = self.processes.start(["xmessage", "-title", "e2e-probe", "-geometry", "+0+0", "probe"],
                                     self.env, "probe")
        try:
            wait_for(lambda: self._taken_in("e2e-probe"), PATIENCE, "%s to take a window in" % name)
        finally:
            self.processes.end(probe)

    def _manager_ready(self):
        if not self.x.selection_owner("WM_S0"):
            return False
        check = self.x.cardinals(self.x.root, "_NET_SUPPORTING_WM_CHECK")
        return (bool(check) and self.x.cardinals(check[0], "_NET_SUPPORTING_WM_CHECK") == check[:1]
                and bool(self.x.cardinals(self.x.root, "_NET_CURRENT_DESKTOP")))

    def _taken_in(self, title):
        for window in self.windows(title, visible=False):
            if self.window_manager_name in FRAMELESS_MANAGERS:
                if self.wm_state(window) == WM_STATE_NORMAL:
                    return True
            elif self.x.cardinals(window, "_NET_FRAME_EXTENTS"):
                return True
        return False

    # ---- tools ----

    def run(self, *argv, check=True, timeout=15, input=None):
        done = subprocess.run(argv, env=self.env, input=input, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=timeout)
        if check and done.returncode != 0:
            raise AssertionError("%s failed: %s" % (" ".join(argv), done.stderr.decode(errors="replace").strip()))
        return done.stdout.decode(errors="replace")

    # ---- windows ----

    def windows(self, title, visible=True):
        """The windows whose title is exactly title."""
        argv = ["xdotool", "search"]
        if visible:
            argv.append("--onlyvisible")
        argv += ["--name", "^" + ere_escape(title) + "$"]
        out = self.run(*argv, check=False)
        return [int(line) for line in out.split()]

    def wait_window(self, title, timeout=PATIENCE, exclude=()):
        """Waits for a visible window with this title, other than those in exclude."""
        def found():
            ids = [w for w in self.windows(title) if w not in exclude]
            return ids[0] if ids else None
        return wait_for(found, timeout, "a window titled %r" % title)

    def wait_gone(self, window, timeout=PATIENCE, what=None):
        wait_for(lambda: not self.is_viewable(window), timeout, what or "window %#x to close" % window)

    def is_viewable(self, window):
        return self.x.map_state(window) == "viewable"

    def geometry(self, window):
        """Position (on the screen) and size of a window's own area, without the manager's frame."""
        out = self.run("xwininfo", "-id", str(window))
        value = {}
        for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"):
            value[key] = int(re.search(r"%s:\s*(-?\d+)" % re.escape(key), out).group(1))
        return (value["Absolute upper-left X"], value["Absolute upper-left Y"], value["Width"], value["Height"])

    def frame_extents(self, window):
        """The window manager's frame around a window: left, right, top, bottom."""
        out = self.run("xprop", "-id", str(window), "_NET_FRAME_EXTENTS", check=False)
        match = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
        return tuple(int(v) for v in match.groups()) if match else (0, 0, 0, 0)

    def property(self, window, name):
        return self.run("xprop", "-id", str(window), name, check=False)

    def motif_hints(self, window):
        """The Motif hints the program gives the window manager: (flags,
        functions, decorations), or None when it gives none."""
        out = self.property(window, "_MOTIF_WM_HINTS")
        match = re.search(r"=\s*(0x[0-9a-f]+|\d+),\s*(0x[0-9a-f]+|\d+),\s*(0x[0-9a-f]+|\d+)", out)
        return tuple(int(v, 0) for v in match.groups()) if match else None

    def allowed_actions(self, window):
        """What the window manager lets the user do with the window."""
        out = self.property(window, "_NET_WM_ALLOWED_ACTIONS")
        return set(re.findall(r"_NET_WM_ACTION_[A-Z_]+", out))

    def windows_of(self, pid):
        """The visible windows a process has put on the screen, menus included."""
        out = self.run("xdotool", "search", "--onlyvisible", "--pid", str(pid), check=False)
        return {int(line) for line in out.split()}

    def wm_state(self, window):
        """The state the window manager gives the window in WM_STATE, or None."""
        state = self.x.cardinals(window, "WM_STATE")
        return state[0] if state else None

    def is_minimized(self, window):
        return self.wm_state(window) == WM_STATE_ICONIC

    # ---- the tray ----

    def start_tray(self):
        """Starts trayer, an XEmbed tray along the top edge, and waits until it shows."""
        if shutil.which("trayer") is None:
            raise unittest.SkipTest("not installed: trayer")
        self.tray = self.processes.start(["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                                          "--width", "120", "--height", "24"], self.env, "trayer")

        def panel():
            found = self.run("xdotool", "search", "--onlyvisible", "--class", "^trayer$", check=False).split()
            return int(found[0]) if found else None
        self.tray_panel = wait_for(panel, PATIENCE, "the tray to show")
        return self.tray

    def tray_icons(self):
        """The icons that stand in the tray now, as windows: trayer's own
        sockets carry no class, the icons embedded in them do."""
        out = self.run("xwininfo", "-tree", "-id", str(self.tray_panel), check=False)
        ids = [int(m.group(1), 16) for m in re.finditer(r"^\s+(0x[0-9a-f]+) ", out, re.M)]
        return [w for w in ids if self.is_viewable(w) and "WM_CLASS(STRING) =" in self.property(w, "WM_CLASS")]

    def has_focus(self, window):
        """Whether the X input focus is on the window or inside it: where the
        keys go.  (_NET_ACTIVE_WINDOW is what the manager says; xfwm4 may
        leave it at None while the focus is on the window.)"""
        focus = self.x.input_focus()
        return focus > 1 and window in self.x.ancestors(focus)

    def wait_focus(self, window, what=None):
        wait_for(lambda: self.has_focus(window), PATIENCE, what or "the input focus on window %#x" % window)

    def activate(self, window):
        """Asks the window manager to activate the window, as a pager or a
        task bar does, and waits for the input focus on it."""
        if not self.has_focus(window):
            self.run("xdotool", "windowactivate", str(window), check=False)
        self.wait_focus(window)

    # ---- input ----

    def key(self, *keys):
        """Presses keys (xdotool names: "alt+a", "Return") in the window that has the focus."""
        self.run("xdotool", "key", "--delay", "40", *keys)

    def click(self, window, x, y, button=1, repeat=1):
        """Clicks at x, y relative to the window's own area."""
        # One xdotool call: the server takes the move and the click in order.
        # (Its --sync would wait for ever when the pointer is already there.)
        self.run("xdotool", "mousemove", "--window", str(window), str(x), str(y),
                 "click", "--repeat", str(repeat), "--delay", "80", str(button))

    def click_title_bar(self, window):
        """Clicks the middle of the title bar that the window manager draws above the window."""
        x, y, width, _height = self.geometry(window)
        _left, _right, top, _bottom = self.frame_extents(window)
        self.run("xdotool", "mousemove", str(x + width // 2), str(y - max(top // 2, 1)), "click", "1")
        self.wait_click_read()

    def wait_click_read(self):
        """Waits until the window manager has read a click on a frame to its
        end.  A manager tells a click from a double click or a drag by holding
        the pointer for a moment after the press; an event of the next step
        that came in that moment would be read as part of the click (xfwm4
        then takes the next press on its title bar for the start of a move
        and holds pointer and keyboard until a release that never comes).
        The answer to a question asked after the click shows the manager has
        taken the press and begun to read; the pointer free again, that it
        has ended."""
        if self.x.atom("_NET_REQUEST_FRAME_EXTENTS") in self.x.cardinals(self.x.root, "_NET_SUPPORTED"):
            answered = self.x.ask_frame_extents()
            wait_for(answered, PATIENCE, "%s to answer after the click" % self.window_manager_name)
        wait_for(lambda: not self.x.pointer_grabbed(), PATIENCE,
                 "%s to let the pointer go after the click" % self.window_manager_name)

    def drag(self, source, target, target_point):
        """Presses the mouse on the middle of source and lets go over a point of the target window."""
        sx, sy, sw, sh = self.geometry(source)
        tx, ty, _tw, _th = self.geometry(target)
        start = (sx + sw // 2, sy + sh // 2)
        end = (tx + target_point[0], ty + target_point[1])
        self.run("xdotool", "mousemove", str(start[0]), str(start[1]), "mousedown", "1")
        # The drag moves on in steps, as a hand does, so that both sides see
        # it enter, cross and reach the target.
        steps = 12
        for i in range(1, steps + 1):
            x = start[0] + (end[0] - start[0]) * i // steps
            y = start[1] + (end[1] - start[1]) * i // steps
            self.run("xdotool", "mousemove", str(x), str(y))
            time.sleep(0.05)
        self.run("xdotool", "mouseup", "1")

    def type_text(self, text):
        """Enters text into the focused edit, replacing what it holds, and
        checks what arrived.

        Plain ASCII is typed key by key.  Other characters (kana, kanji) are
        not on the keyboard map; xdotool would type them by binding a spare
        key code to each for a moment, and the program then loses the first
        of them now and then and, after a long run of such bindings, takes a
        click into another edit without moving the keyboard focus there for
        a while.  So those texts come in through the clipboard and Ctrl+V,
        the way an input method hands over what it has composed."""
        if text.isascii():
            self.key("ctrl+a", "BackSpace")
            self.run("xdotool", "type", "--delay", "20", text)
            arrived = self.copy_field()
        else:
            with self.holding_clipboard(text) as holder:
                # The copy after the paste takes the clipboard over from
                # xclip, which then ends: so the paste is done, and the
                # clipboard holds what the edit holds.
                self.key("ctrl+a", "ctrl+v", "ctrl+a", "ctrl+c")
                arrived = self._copied(holder)
        if arrived != text:
            raise AssertionError("could not enter %r; the field holds %r" % (text, arrived))

    # ---- clipboard ----

    def clipboard(self):
        done = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, timeout=5)
        return done.stdout.decode("utf-8", errors="replace") if done.returncode == 0 else None

    @contextlib.contextmanager
    def holding_clipboard(self, text):
        """Has xclip own the clipboard with text until someone else takes it."""
        source = os.path.join(self.home, "clipboard.txt")
        with open(source, "w", encoding="utf-8") as f:
            f.write(text)
        holder = self.processes.start(["xclip", "-quiet", "-selection", "clipboard", "-i"], self.env, "xclip",
                                      stdin=source)
        try:
            wait_for(lambda: self.clipboard() == text, PATIENCE, "xclip to hold the clipboard")
            yield holder
        finally:
            self.processes.end(holder)

    def _copied(self, holder):
        """What the program copied after the keys just sent, or None when it
        did not take the clipboard over from holder."""
        try:
            wait_for(lambda: holder.poll() is not None, PATIENCE, "the program to take the clipboard")
        except AssertionError:
            return None
        return self.clipboard()

    def copy_field(self):
        """The text of the focused edit, selected whole and copied to the
        clipboard; None when nothing was copied (an empty edit copies nothing)."""
        with self.holding_clipboard("\u2400 nothing copied \u2400") as holder:
            self.key("ctrl+a", "ctrl+c")
            return self._copied(holder)

    # ---- pictures ----

    def screenshot(self, path):
        self.run("import", "-window", "root", path, check=False, timeout=30)

    def picture(self):
        """The screen as it is now."""
        return Picture(b"P6 %d %d 255\n" % (SCREEN_WIDTH, SCREEN_HEIGHT)
                       + self.x.root_picture(SCREEN_WIDTH, SCREEN_HEIGHT))

    # A picture no longer changes when it stayed the same for this long: a
    # window's drawing, once begun, is done well within it.
    STILL_SECONDS = 0.3

    def still_picture(self, ignore=()):
        """The screen once it no longer changes, but for the rectangles in
        ignore (x, y, width, height on the screen), where a caret blinks."""
        def blanked(picture):
            pixels = bytearray(picture.pixels)
            for x, y, width, height in ignore:
                left, right = max(x, 0), min(x + width, picture.width)
                for row in range(max(y, 0), min(y + height, picture.height)):
                    if left < right:
                        pixels[3 * (row * picture.width + left):3 * (row * picture.width + right)] = \
                            bytes(3 * (right - left))
            return bytes(pixels)

        last = [self.picture(), time.monotonic()]

        def still():
            picture = self.picture()
            if blanked(picture) != blanked(last[0]):
                last[:] = [picture, time.monotonic()]
                return None
            return picture if time.monotonic() - last[1] >= self.STILL_SECONDS else None
        return wait_for(still, PATIENCE, "a picture that no longer changes")


# ---------------------------------------------------------------------------
# The program
# ---------------------------------------------------------------------------

MAIN_TITLE = "ドーンコール"
ADD_TITLE = "実行ファイルの追加"
EDIT_TITLE = "実行ファイルの編集"
ABOUT_TITLE = "バージョン情報"
DEFAULT_CAPTION = "エラー"

# The program's windows are laid out in dialog units; with the system font's
# base units of 8 x 16 pixels one unit is 2 pixels across and 2 pixels down.
def dlu(x, y):
    return 2 * x, 2 * y


# The main window's menu bar stands above its client area.
MENU_BAR_HEIGHT = 20
# Height in pixels of one line of the main window's list (the system font).
LIST_LINE_HEIGHT = 16


class SettableClock:
    """A faked wall clock that the test sets while the program runs, as a
    person sets the system's clock.  libfaketime reads its distance from the
    real time from a file at every look at the clock.  Only the wall clock
    is faked: CLOCK_MONOTONIC and CLOCK_BOOTTIME run on unchanged (with
    FAKETIME_DONT_FAKE_MONOTONIC, libfaketime leaves both alone), so the
    program sees a clock that was set, not time that passed.  Times are UTC,
    the zone of the displays' programs."""

    def __init__(self, path, start):
        self.path = path
        self.offset = 0
        self.set(start)

    def now(self):
        return time.time() + self.offset

    def set(self, when):
        """Sets the clock to "2026-12-16 06:29:50"."""
        self.set_by(calendar.timegm(time.strptime(when, "%Y-%m-%d %H:%M:%S")) - self.now())

    def set_by(self, seconds):
        self.offset = int(round(self.offset + seconds))
        # Written whole and then renamed, so that no look at the clock finds
        # half a line.
        with open(self.path + ".new", "w") as f:
            f.write("%+d\n" % self.offset)
        os.replace(self.path + ".new", self.path)

    def shows(self):
        """The clock's time of day, "06:30:05"."""
        return time.strftime("%H:%M:%S", time.gmtime(self.now()))


class Program:
    """One copy of the executable in a folder of its own, and its runs."""

    def __init__(self, display, processes, folder, runtime):
        self.display = display
        self.processes = processes
        self.folder = folder
        self.runtime = runtime
        self.path = os.path.join(folder, "dawncall")
        self.profile = os.path.join(folder, "dawncall.PFB")
        os.makedirs(folder, exist_ok=True)
        shutil.copy2(Config.program, self.path)
        self.process = None
        self.started_at = None
        self.main_window = None
        # Another user to run as, (uid, gid), with a home of its own.
        self.user = None
        self.home = None
        # The screen's scale: the window's pixels per pixel of the program's.
        self.scale = 1

    def environment(self, fake_time=None, clock=None, extra=None):
        env = dict(self.display.env)
        env["XDG_RUNTIME_DIR"] = self.runtime
        if self.home:
            env["HOME"] = self.home
        env.update(extra or {})
        if fake_time is not None or clock is not None:
            env["LD_PRELOAD"] = faketime_library()
            env["FAKETIME_DONT_FAKE_MONOTONIC"] = "1"
        if fake_time is not None:
            env["FAKETIME"] = "@" + fake_time
        if clock is not None:
            env["FAKETIME_TIMESTAMP_FILE"] = clock.path
            env["FAKETIME_NO_CACHE"] = "1"
        return env

    def start(self, fake_time=None, name="dawncall", options=(), clock=None, env=None):
        """Starts the program as a person does, from its folder, with the
        command-line options given; fake_time ("2026-12-16 07:29:50") is
        where its clock starts, then runs on; or clock, a SettableClock, is
        the clock it sees; env holds variables of the user's own to add."""
        self.started_at = time.monotonic()
        self.process = self.processes.start([self.path, *options], self.environment(fake_time, clock, env), name,
                                            cwd=self.folder, user=self.user)
        return self.process

    def fake_seconds(self):
        """Seconds since the start, which is how far the program's clock has run."""
        return time.monotonic() - self.started_at

    def wait_fake_seconds(self, seconds):
        """Waits until the program's clock has run this far from its start."""
        remaining = seconds - self.fake_seconds()
        if remaining > 0:
            time.sleep(remaining)

    def wait_main_window(self, timeout=30):
        self.main_window = self.display.wait_window(MAIN_TITLE, timeout)
        return self.main_window

    def wait_exit(self, timeout=PATIENCE, process=None):
        process = process or self.process
        return wait_for(lambda: (process.poll(),) if process.poll() is not None else None, timeout,
                        "%s to end" % process.name)[0]

    def read_profile(self):
        with open(self.profile, "rb") as f:
            return f.read()

    def wait_saved(self, previous=None):
        """The profile file once it has been written whole (again, when
        previous is the contents it had)."""
        def saved():
            if not os.path.exists(self.profile):
                return None
            data = self.read_profile()
            return data if len(data) == PROFILE_SIZE and data != previous else None
        return wait_for(saved, PATIENCE, "the profile file to be saved")

    def write_profile(self, data):
        with open(self.profile, "wb") as f:
            f.write(data)

    # ---- the main window, by its controls ----

    def click_main(self, x_units, y_units, repeat=1):
        """Clicks at a point of the main window's client area, in dialog units."""
        x, y = dlu(x_units, y_units)
        self.display.click(self.main_window, self.scale * x, self.scale * (MENU_BAR_HEIGHT + y), repeat=repeat)

    def press_watch(self):
        # The watch button stands at 140, 80 and is 50 x 15 units.
        self.click_main(165, 87)

    def click_list_line(self, line, repeat=1):
        """Clicks on a line of the list (at 8, 16 in units; its lines are LIST_LINE_HEIGHT pixels)."""
        x, y = dlu(8, 16)
        self.display.click(self.main_window, self.scale * (x + 40),
                           self.scale * (MENU_BAR_HEIGHT + y + 1 + LIST_LINE_HEIGHT * line + 8), repeat=repeat)

    def main_client_origin(self):
        x, y, _w, _h = self.display.geometry(self.main_window)
        return x, y + MENU_BAR_HEIGHT

    def view(self):
        """The main window as it stands on the screen once drawn."""
        return MainView(self.display.still_picture(), self.main_client_origin())



class MainView:
    """What the main window shows, read from a picture of the screen.

    The count label (a static control at 104, 4, 28 x 8 units) draws its
    five characters right-aligned in cells of 8 pixels.  Without reading
    the characters, two cells that show the same character are equal pixel
    for pixel, so the label's pattern of equal and different cells tells
    "00/30" from "01/30" or "13/30"; and a label drawn earlier tells
    whether the label is back to what it was.

    The list (8, 16, 124 x 80 units) draws its lines LIST_LINE_HEIGHT
    pixels high inside its one-pixel border, left of its scroll bar."""

    LABEL_RIGHT, LABEL_TOP, CELL_WIDTH, CELL_HEIGHT = 264, 8, 8, 16
    LIST_LEFT, LIST_TOP, LIST_TEXT_WIDTH, VISIBLE_LINES = 17, 33, 230, 9

    def __init__(self, picture, origin):
        self.picture = picture
        self.x, self.y = origin

    def label_cells(self):
        left = self.x + self.LABEL_RIGHT - 5 * self.CELL_WIDTH
        return [self.picture.region(left + i * self.CELL_WIDTH, self.y + self.LABEL_TOP, self.CELL_WIDTH,
                                    self.CELL_HEIGHT) for i in range(5)]

    def label_pattern_mismatches(self, text):
        """The pairs of cells whose equality differs from that of text's characters."""
        cells = self.label_cells()
        wrong = []
        for i in range(5):
            for j in range(i + 1, 5):
                if (cells[i] == cells[j]) != (text[i] == text[j]):
                    wrong.append((i, j))
        return wrong

    def line_band(self, line):
        return (self.x + self.LIST_LEFT, self.y + self.LIST_TOP + line * LIST_LINE_HEIGHT, self.LIST_TEXT_WIDTH,
                LIST_LINE_HEIGHT)

    def line_has_text(self, line):
        """A line shows something when its band is not of one colour."""
        return len(self.picture.colours(*self.line_band(line))) > 1

    def lines_with_text(self):
        return [line for line in range(self.VISIBLE_LINES) if self.line_has_text(line)]


class Dialog:
    """A dialog of the program, clicked at by its template's dialog units, on
    a screen of the scale given."""

    def __init__(self, display, window, scale=1):
        self.display = display
        self.window = window
        self.scale = scale

    def click(self, x_units, y_units, repeat=1):
        x, y = dlu(x_units, y_units)
        self.display.click(self.window, self.scale * x, self.scale * y, repeat=repeat)

    def read_edit(self, x_units, y_units):
        """The text of the edit control whose top-left corner is at x, y units."""
        self.click(x_units + 4, y_units + 6)
        return self.display.copy_field()


# Controls of the entry editor, as its template places them (units).
class Regist:
    TITLE = (88, 8)
    COMMAND = (88, 24)
    PARAMS = (88, 40)
    WORKDIR = (88, 56)
    HOUR_LEFT = (70, 108)     # the arrows of scroll bar 1015 at 68, 104 (20 x 8)
    HOUR_RIGHT = (86, 108)
    MINUTE_LEFT = (94, 108)   # and of 1016 at 92, 104
    MINUTE_RIGHT = (110, 108)
    MINIMIZED = (124, 101)    # the box of check box 1013 at 120, 96
    SIGNAL = (124, 113)       # and of 1014 at 120, 108
    OK = (105, 131)
    CANCEL = (161, 131)


# ---------------------------------------------------------------------------
# The profile file
# ---------------------------------------------------------------------------

MAGIC = b"PROFILE\0"
ENTRY = struct.Struct("<48s128s128s128s5h")
SETTINGS = struct.Struct("<4h2I16I")
SLOTS = 30
PROFILE_SIZE = len(MAGIC) + SLOTS * ENTRY.size + SETTINGS.size
assert ENTRY.size == 442 and SETTINGS.size == 80 and PROFILE_SIZE == 13348

DEFAULT_SETTINGS = dict(watchInterval=5, signalPosition=2, autoErase=1, eraseSeconds=3,
                        signalTextColor=0x00FF8080, signalBackColor=0x00800000,
                        customColors=[0x00FFFFFF] * 16)

ENTRY_FIELDS = ("title", "command", "params", "workDir", "day", "hour", "minute", "startMinimized", "timeSignal")


def text_field(value):
    """A text field's bytes: str in CP932, bytes as they are."""
    return value.encode("cp932") if isinstance(value, str) else value


def entry_bytes(title="", command="", params="", workDir="", day=7, hour=0, minute=0, startMinimized=0,
                timeSignal=0):
    return ENTRY.pack(text_field(title), text_field(command), text_field(params), text_field(workDir),
                      day, hour, minute, startMinimized, timeSignal)


def settings_bytes(**changes):
    s = dict(DEFAULT_SETTINGS)
    s.update(changes)
    return SETTINGS.pack(s["watchInterval"], s["signalPosition"], s["autoErase"], s["eraseSeconds"],
                         s["signalTextColor"], s["signalBackColor"], *s["customColors"])


def profile_bytes(entries=(), settings=None):
    """A whole profile file: entries are dicts of entry_bytes' fields, in slot order."""
    slots = [entry_bytes(**e) for e in entries]
    slots += [bytes(ENTRY.size)] * (SLOTS - len(slots))
    return MAGIC + b"".join(slots) + (settings if settings is not None else settings_bytes())


def slot_bytes(profile, slot):
    start = len(MAGIC) + slot * ENTRY.size
    return profile[start:start + ENTRY.size]


def slot_fields(profile, slot):
    """A slot's fields; texts as the raw field bytes (NUL padding included)."""
    return dict(zip(ENTRY_FIELDS, ENTRY.unpack(slot_bytes(profile, slot))))


def describe_slot(profile, slot):
    """A slot's fields for a failure message: texts up to their 0 byte, and
    a note when bytes other than 0 follow it."""
    fields = slot_fields(profile, slot)
    for name in ENTRY_FIELDS[:4]:
        text, _nul, rest = fields[name].partition(b"\0")
        fields[name] = text + (b" (+ bytes after the end)" if rest.strip(b"\0") else b"")
    return fields


def settings_of(profile):
    return profile[len(MAGIC) + SLOTS * ENTRY.size:]


# ---------------------------------------------------------------------------
# The test case
# ---------------------------------------------------------------------------


def _with_screenshot(method):
    @functools.wraps(method)
    def run(self):
        try:
            method(self)
        except unittest.SkipTest:
            raise
        except BaseException as error:
            where = self.leave_evidence()
            note = "%s\n(screenshot of the display: %s)" % (error, where)
            if isinstance(error, AssertionError):
                raise self.failureException(note) from error
            raise RuntimeError(note) from error
    return run


class ProgramTest(unittest.TestCase):
    """A test with its own display, window manager and copy of the program.

    A subclass that sets window_manager runs the same tests under that
    manager instead of openbox."""

    window_manager = "openbox"

    def __init_subclass__(cls, **kwargs):
        super().__init_subclass__(**kwargs)
        for name, value in list(vars(cls).items()):
            if name.startswith("test") and callable(value):
                setattr(cls, name, _with_screenshot(value))

    def setUp(self):
        # The same test under another window manager keeps its own logs.
        name = self._testMethodName
        if self.window_manager != ProgramTest.window_manager:
            name += "." + self.window_manager
        self.output = os.path.join(Config.output, name)
        os.makedirs(self.output, exist_ok=True)
        self.scratch = tempfile.mkdtemp(prefix="dawncall-e2e-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        self.processes = Processes(self.output)
        # Cleanups run last first: the watched processes are looked at while
        # they should still run, then everything is stopped, then what is
        # left running is named.
        self.addCleanup(self.assertNothingLeftRunning)
        self.addCleanup(self.processes.stop_all)
        unwatch_all()
        self.addCleanup(unwatch_all)
        self.addCleanup(check_watched)
        home = self.folder("home")
        runtime = self.folder("runtime")
        os.chmod(runtime, 0o700)
        command = WINDOW_MANAGERS[self.window_manager][0]
        if shutil.which(command) is None:
            self.skipTest("not installed: " + command)
        self.display = Display(self.processes, home, self.window_manager)
        self.addCleanup(self.display.close)
        self.program = Program(self.display, self.processes, self.folder("app"), runtime)

    def assertNothingLeftRunning(self):
        left = self.processes.left_running()
        if left:
            self.fail("still running after the test (now ended):\n" + leftovers.describe(left))

    def folder(self, name):
        path = os.path.join(self.scratch, name)
        os.makedirs(path, exist_ok=True)
        return path

    def leave_evidence(self):
        """Keeps a screenshot and the profile file for a failed test; returns the screenshot's path."""
        path = os.path.join(self.output, "failure.png")
        try:
            self.display.screenshot(path)
        except Exception as error:  # the evidence must not hide the failure
            path = "none taken (%s)" % error
        try:
            if os.path.exists(self.program.profile):
                shutil.copy2(self.program.profile, self.output)
        except Exception:
            pass
        return path

    # ---- what the scenarios share ----

    def script(self, name, body):
        """An executable shell script of the test's own."""
        path = os.path.join(self.folder("bin"), name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + body)
        os.chmod(path, 0o755)
        return path

    def recorder(self, name, log):
        """A program that appends one line per run: its arguments, each in
        brackets, and its working directory."""
        # The line is written at once, so that a reader never sees half of it.
        return self.script(name, 'line=$(for a in "$@"; do printf "[%%s]" "$a"; done)\n'
                                 'printf "%%s in %%s\\n" "$line" "$(pwd)" >> "%s"\n' % log)

    @staticmethod
    def recorded(log):
        """The complete lines that recorders have written to log so far: a
        recorder writes each line in two parts."""
        if not os.path.exists(log):
            return []
        with open(log) as f:
            text = f.read()
        return text[:text.rfind("\n") + 1].splitlines()

    def assertProfileEqual(self, actual, expected, what="the profile file"):
        """Compares two profile files and names the first difference by slot and field."""
        if actual == expected:
            return
        self.assertEqual(len(actual), len(expected), "%s: size" % what)
        first = next(i for i in range(len(actual)) if actual[i] != expected[i])
        if first < len(MAGIC):
            place = "the magic"
        elif first < len(MAGIC) + SLOTS * ENTRY.size:
            slot = (first - len(MAGIC)) // ENTRY.size
            place = "slot %d: %r, expected %r" % (slot, describe_slot(actual, slot), describe_slot(expected, slot))
        else:
            place = "the settings: %r, expected %r" % (settings_of(actual), settings_of(expected))
        self.fail("%s differs first at byte %d, in %s" % (what, first, place))

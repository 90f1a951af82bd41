# SPDX-License-Identifier: MIT
"""A headless sway session for the end-to-end tests: sway (which refuses to
run as root, so as "nobody" when the tests are root) with a session bus of
its own, Xwayland, and swaybar's tray when asked for; and the tools to look
at it and drive it: swaymsg for the windows of both kinds, wtype for keys,
xdotool for clicks on Xwayland's windows, D-Bus for the tray's items."""
import json
import os
import pwd
import re
import shutil
import subprocess
import unittest

import harness
from harness import PATIENCE, wait_for

TOOLS = ("sway", "swaybar", "Xwayland", "wtype", "dbus-run-session", "dbus-send")

CONFIG = """\
xwayland enable
output HEADLESS-1 resolution 1024x768
exec sh -c 'env > {env}.new && mv {env}.new {env}'
"""

BAR = """\
bar {
    status_command true
    tray_output *
}
"""


def skip_unless_installed():
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        raise unittest.SkipTest("not installed: " + ", ".join(missing))


class Session:
    """sway on the headless backend; tray says whether swaybar shows a tray."""

    def __init__(self, processes, folder, tray):
        skip_unless_installed()
        self.processes = processes
        self.folder = folder
        self.user = None
        if os.geteuid() == 0:
            nobody = pwd.getpwnam("nobody")
            self.user = (nobody.pw_uid, nobody.pw_gid)
        runtime = os.path.join(folder, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env_file = os.path.join(folder, "session.env")
        config = os.path.join(folder, "sway.config")
        with open(config, "w") as f:
            f.write(CONFIG.format(env=env_file) + (BAR if tray else ""))
        self.give_away(folder)
        self.give_away(runtime)
        base = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": folder,
            "XDG_RUNTIME_DIR": runtime,
            "LANG": "C.UTF-8",
            "TZ": "UTC",
            "WLR_BACKENDS": "headless",
            "WLR_LIBINPUT_NO_DEVICES": "1",
            "WLR_RENDERER": "pixman",
        }
        self.sway = processes.start(["dbus-run-session", "--", "sway", "-c", config], base, "sway", cwd=folder,
                                    user=self.user)
        wait_for(lambda: os.path.exists(env_file) or self.sway.poll() is not None, PATIENCE, "sway to start")
        if self.sway.poll() is not None:
            raise AssertionError("sway ended at start-up (see sway.log)")
        with open(env_file) as f:
            self.env = dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)
        # A headless seat has no keyboard, and a client binds one only when
        # the seat has it: a virtual keyboard is held for the whole session.
        self.keyboard = processes.start(["wtype", "-s", "86400000", "-k", "Shift_L"], self.env, "keyboard",
                                        user=self.user)
        wait_for(lambda: self.seat_capabilities() & 2, PATIENCE, "the seat to have a keyboard")
        if tray:
            wait_for(self.tray_answers, PATIENCE, "swaybar's tray to be on the bus")

    def give_away(self, path):
        if self.user:
            os.chown(path, *self.user)

    def run(self, *argv, check=True):
        done = subprocess.run(argv, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=15,
                              user=self.user[0] if self.user else None,
                              group=self.user[1] if self.user else None, extra_groups=[] if self.user else None)
        if check and done.returncode != 0:
            raise AssertionError("%s failed: %s" % (" ".join(argv), done.stderr.decode(errors="replace").strip()))
        return done.stdout.decode(errors="replace")

    def seat_capabilities(self):
        seats = json.loads(self.run("swaymsg", "-r", "-t", "get_seats"))
        return seats[0]["capabilities"] if seats else 0

    # ---- windows ----

    def windows(self, title=None):
        """The windows sway shows, of both kinds: each with its name, shell
        ("xdg_shell" or "xwayland"), id, focused and its X window's id."""
        found = []

        def walk(node):
            if node.get("type") in ("con", "floating_con") and node.get("name") is not None and not node.get("nodes"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)
        walk(json.loads(self.run("swaymsg", "-r", "-t", "get_tree")))
        return [w for w in found if title is None or w["name"] == title]

    def wait_window(self, title, exclude=()):
        def shown():
            ids = [w for w in self.windows(title) if w["id"] not in exclude]
            return ids[0] if ids else None
        return wait_for(shown, PATIENCE, "a window titled %r" % title)

    def wait_gone(self, window, what=None):
        wait_for(lambda: all(w["id"] != window["id"] for w in self.windows()), PATIENCE,
                 what or "window %r to close" % window["name"])

    def wait_focused(self, window):
        wait_for(lambda: any(w["id"] == window["id"] and w["focused"] for w in self.windows()), PATIENCE,
                 "window %r to take the focus" % window["name"])

    def key(self, name):
        self.run("wtype", "-k", name)

    def click_x(self, window, x, y):
        """Clicks at a point of an Xwayland window's own area."""
        self.run("xdotool", "mousemove", "--window", str(window["window"]), str(x), str(y), "click", "1")

    # ---- the tray ----

    def tray_answers(self):
        out = self.run("dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/",
                       "org.freedesktop.DBus.NameHasOwner", "string:org.kde.StatusNotifierWatcher", check=False)
        return "boolean true" in out

    def tray_items(self):
        """The items that stand in the tray, as "bus-name/path"."""
        out = self.run("dbus-send", "--session", "--print-reply", "--dest=org.kde.StatusNotifierWatcher",
                       "/StatusNotifierWatcher", "org.freedesktop.DBus.Properties.Get",
                       "string:org.kde.StatusNotifierWatcher", "string:RegisteredStatusNotifierItems", check=False)
        return re.findall(r'string "([^"]+)"', out)

    def activate_item(self, item):
        """What swaybar does on a click on the item."""
        name, path = item.split("/", 1)
        self.run("dbus-send", "--session", "--print-reply", "--dest=" + name, "/" + path,
                 "org.kde.StatusNotifierItem.Activate", "int32:0", "int32:0")


class Program:
    """A copy of the executable in a folder of the session's user."""

    def __init__(self, session, processes, folder):
        self.session = session
        self.processes = processes
        self.folder = folder
        os.makedirs(folder, exist_ok=True)
        self.path = os.path.join(folder, "dawncall")
        self.profile = os.path.join(folder, "dawncall.PFB")
        shutil.copy2(harness.Config.program, self.path)
        session.give_away(folder)
        session.give_away(self.path)

    def write_profile(self, data):
        with open(self.profile, "wb") as f:
            f.write(data)
        self.session.give_away(self.profile)

    def start(self, fake_time, options=(), platform=None):
        env = dict(self.session.env)
        env.update(LD_PRELOAD=harness.faketime_library(), FAKETIME_DONT_FAKE_MONOTONIC="1",
                   FAKETIME="@" + fake_time)
        if platform:
            env["QT_QPA_PLATFORM"] = platform
        self.process = self.processes.start([self.path, *options], env, "dawncall", cwd=self.folder,
                                            user=self.session.user)
        return self.process

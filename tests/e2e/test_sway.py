# SPDX-License-Identifier: MIT
"""Under sway, a Wayland desktop that never minimizes a window: the program
runs on Xwayland unless asked for Wayland, and watches either way: through
swaybar's tray, or without a tray with its window on the screen after saying
so once.  The time signal closes on Enter and Esc."""
import os
import tempfile
import unittest

import harness
import sway
from harness import MAIN_TITLE, PATIENCE, wait_for

# 16 December 2026 is a Wednesday; the entries are due at 07:30, a few
# seconds after the start.
FAKE_START = "2026-12-16 07:29:50"
SIGNAL_TITLE = "2026/12/16(Wed) 07:30"


class SwayTest(unittest.TestCase):
    tray = True

    def setUp(self):
        name = "%s.%s" % (type(self).__name__, self._testMethodName)
        self.output = os.path.join(harness.Config.output, name)
        os.makedirs(self.output, exist_ok=True)
        self.scratch = tempfile.mkdtemp(prefix="dawncall-sway-")
        os.chmod(self.scratch, 0o755)
        self.addCleanup(harness.shutil.rmtree, self.scratch, True)
        self.processes = harness.Processes(self.output)
        self.addCleanup(self.processes.stop_all)
        home = os.path.join(self.scratch, "home")
        os.makedirs(home)
        self.session = sway.Session(self.processes, home, self.tray)
        self.program = sway.Program(self.session, self.processes, os.path.join(self.scratch, "app"))
        self.log = os.path.join(self.scratch, "app", "fired.log")

    def write_entries(self):
        """Two time signals that stay until closed, and an entry that writes
        to the log, all due at 07:30."""
        recorder = os.path.join(self.scratch, "app", "record.sh")
        with open(recorder, "w") as f:
            f.write('#!/bin/sh\necho "fired $*" >> "%s"\n' % self.log)
        os.chmod(recorder, 0o755)
        entries = [dict(title="時報 %d" % i, day=3, hour=7, minute=30, timeSignal=1) for i in range(2)]
        entries.append(dict(title="記録", command=recorder, params="07:30", day=3, hour=7, minute=30))
        settings = harness.settings_bytes(watchInterval=1, autoErase=0, signalPosition=2)
        self.program.write_profile(harness.profile_bytes(entries, settings))

    def signals_close_on_enter_and_escape(self, shell):
        session = self.session
        seen = []
        for key in ("Return", "Escape"):
            signal = session.wait_window(SIGNAL_TITLE, exclude=seen)
            seen.append(signal["id"])
            self.assertEqual(signal["shell"], shell)
            session.wait_focused(signal)
            session.key(key)
            session.wait_gone(signal, "the time signal to close on " + key)

    def fired(self):
        return wait_for(lambda: harness.ProgramTest.recorded(self.log), PATIENCE,
                        "the entry due at 07:30 to start its program")

    def wait_in_tray(self):
        return wait_for(lambda: self.session.tray_items(), PATIENCE, "the tray icon")


class OnXwaylandByDefault(SwayTest):

    def test_watches_through_the_tray_and_comes_back_from_it(self):
        session = self.session
        self.write_entries()
        self.program.start(FAKE_START)
        main = session.wait_window(MAIN_TITLE)
        self.assertEqual(main["shell"], "xwayland", "not on Xwayland")
        # The watch button stands at 140, 80 and is 50 x 15 units, under the menu bar.
        x, y = harness.dlu(165, 87)
        session.click_x(main, x, harness.MENU_BAR_HEIGHT + y)
        item = self.wait_in_tray()[0]
        session.wait_gone(main, "the window to leave the screen for the tray")
        self.signals_close_on_enter_and_escape("xwayland")
        self.assertEqual(self.fired(), ["fired 07:30"])
        session.activate_item(item)
        session.wait_window(MAIN_TITLE)
        wait_for(lambda: not session.tray_items(), PATIENCE, "the tray icon to go")


class OnWaylandWithTray(SwayTest):

    def test_iconic_start_waits_in_the_tray(self):
        session = self.session
        self.write_entries()
        self.program.start(FAKE_START, options=["-iconic"], platform="wayland")
        item = self.wait_in_tray()[0]
        self.signals_close_on_enter_and_escape("xdg_shell")
        self.assertEqual(self.fired(), ["fired 07:30"])
        self.assertEqual(session.windows(MAIN_TITLE), [], "the window is on the screen")
        session.activate_item(item)
        self.assertEqual(session.wait_window(MAIN_TITLE)["shell"], "xdg_shell")


class OnWaylandWithoutTray(SwayTest):
    tray = False

    def test_iconic_start_says_once_that_it_watches_on_the_screen(self):
        session = self.session
        self.write_entries()
        self.program.start(FAKE_START, options=["-iconic"], platform="wayland")
        # The window and the notice over it, which takes the focus.
        both = wait_for(lambda: len(session.windows(MAIN_TITLE)) == 2 and session.windows(MAIN_TITLE), PATIENCE,
                        "the window and the notice")
        notice = wait_for(lambda: [w for w in session.windows(MAIN_TITLE) if w["focused"]], PATIENCE,
                          "the notice to take the focus")[0]
        main = next(w for w in both if w["id"] != notice["id"])
        session.key("Return")
        session.wait_gone(notice, "the notice to close on Enter")
        self.signals_close_on_enter_and_escape("xdg_shell")
        self.assertEqual(self.fired(), ["fired 07:30"])
        self.assertEqual([w["id"] for w in session.windows(MAIN_TITLE)], [main["id"]], "told more than once")


if __name__ == "__main__":
    harness.main()

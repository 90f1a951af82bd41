# SPDX-License-Identifier: MIT
"""The display the program shows its windows on: an X display that answers
is used whatever WAYLAND_DISPLAY says, unless QT_QPA_PLATFORM asks for
Wayland; a WAYLAND_DISPLAY left over from a session that has ended (a shell
in tmux or over ssh keeps it) is told in one line with exit code 1, never
with Qt's abort."""
import os
import socket
import subprocess
import tempfile
import unittest

import harness
from harness import Config, PATIENCE

STALE = "wayland-stale"


def leave_stale_socket(folder):
    """A compositor's socket whose compositor has gone: the file is there,
    connecting to it is refused."""
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(os.path.join(folder, STALE))
    listener.close()


class WithoutX(unittest.TestCase):

    def test_a_stale_wayland_display_alone_is_one_line(self):
        free = "/tmp/.X11-unix/X%d"
        nowhere = next(":%d" % n for n in range(250, 400) if not os.path.exists(free % n))
        # DISPLAY, QT_QPA_PLATFORM, what the one line on stderr matches
        cases = [
            (None, None, r"no X display.*DISPLAY is not set.*and the Wayland display '%s' does not answer" % STALE),
            (nowhere, None, r"cannot open the X display '%s', and the Wayland display '%s' does not answer"
             % (nowhere, STALE)),
            (None, "wayland", r"the Wayland display '%s' does not answer" % STALE),
            (None, "wayland;xcb", r"the Wayland display '%s' does not answer" % STALE),
        ]
        for display, platform, err in cases:
            with self.subTest(display=display, platform=platform), tempfile.TemporaryDirectory() as home:
                runtime = os.path.join(home, "runtime")
                os.mkdir(runtime, 0o700)
                leave_stale_socket(runtime)
                env = {key: value for key, value in os.environ.items()
                       if not key.startswith(("QT_", "WAYLAND", "XDG_")) and key != "DISPLAY"}
                env.update(HOME=home, XDG_RUNTIME_DIR=runtime, WAYLAND_DISPLAY=STALE)
                if display is not None:
                    env["DISPLAY"] = display
                if platform is not None:
                    env["QT_QPA_PLATFORM"] = platform
                done = subprocess.run([Config.program], env=env, cwd=home, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, timeout=PATIENCE)
                stderr = done.stderr.decode(errors="replace")
                self.assertEqual(done.returncode, 1, "exit code; stderr: %r" % stderr)
                self.assertRegex(stderr, r"\Adawncall: [^\n]*%s[^\n]*\n\Z" % err)


class BesideX(harness.ProgramTest):

    def start_with_stale_wayland(self, platform=None):
        """Starts the program as a shell of a Wayland session that has ended
        would, the X display beside it; platform is QT_QPA_PLATFORM."""
        leave_stale_socket(self.program.runtime)
        self.display.env.pop("QT_QPA_PLATFORM", None)
        env = {"WAYLAND_DISPLAY": STALE, "XDG_SESSION_TYPE": "wayland"}
        if platform is not None:
            env["QT_QPA_PLATFORM"] = platform
        self.log = os.path.join(self.output, "dawncall.log")
        if os.path.exists(self.log):
            os.remove(self.log)
        return self.program.start(env=env)

    def test_a_working_x_display_is_used_whatever_wayland_display_says(self):
        self.start_with_stale_wayland()
        self.program.wait_main_window()
        self.assertIsNone(self.program.process.poll(), "the program ended")

    def test_asking_for_wayland_is_answered_when_wayland_does_not(self):
        self.start_with_stale_wayland("wayland")
        self.assertEqual(self.program.wait_exit(), 1)
        with open(self.log) as f:
            self.assertRegex(f.read(), r"\Adawncall: the Wayland display '%s' does not answer\n\Z" % STALE)
        self.assertEqual(self.display.windows(harness.MAIN_TITLE, visible=False), [], "a window was shown")

    def test_a_list_of_platforms_takes_the_first_that_answers(self):
        self.start_with_stale_wayland("wayland;xcb")
        self.program.wait_main_window()


if __name__ == "__main__":
    harness.main()

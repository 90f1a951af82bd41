# SPDX-License-Identifier: MIT
"""A disk that flushes only when the test says so, and a window manager's
ping, for the slow-disk scenario.

HeldFlushes loads fsync_hold (built beside the drag source) into the
program: each flush of a file or folder under the program's folder waits
until the test answers it, so the test sees the program in the middle of a
save for as long as it likes, with no timing at all."""
import os
import select
import subprocess

import harness
from harness import PATIENCE, Config


def helper(name):
    """A helper built beside the tests' drag source."""
    if Config.drag_source is None:
        return None
    path = os.path.join(os.path.dirname(Config.drag_source), name)
    return path if os.path.exists(path) else None


class HeldFlushes:
    """The two FIFOs between the program's flushes and the test."""

    def __init__(self, folder, under):
        self.under = under
        self.report_path = os.path.join(folder, "flush-report")
        self.control_path = os.path.join(folder, "flush-control")
        os.mkfifo(self.report_path, 0o600)
        os.mkfifo(self.control_path, 0o600)
        # Open at both ends here, so that neither side's open ever waits.
        self.report = os.open(self.report_path, os.O_RDWR)
        self.control = os.open(self.control_path, os.O_RDWR)
        self.pending = b""

    def close(self):
        os.close(self.report)
        os.close(self.control)

    def environment(self, library):
        return {"LD_PRELOAD": library, "FSYNC_HOLD_UNDER": self.under, "FSYNC_HOLD_REPORT": self.report_path,
                "FSYNC_HOLD_CONTROL": self.control_path}

    def next(self):
        """Waits for the next flush to be held: ("file" or "folder", path)."""
        while b"\n" not in self.pending:
            if not select.select([self.report], [], [], PATIENCE)[0]:
                raise AssertionError("no flush was held within %d s" % PATIENCE)
            self.pending += os.read(self.report, 4096)
        line, self.pending = self.pending.split(b"\n", 1)
        kind, path = line.decode().split(" ", 1)
        return kind, path

    def release(self):
        os.write(self.control, b"o")

    def fail(self):
        os.write(self.control, b"f")


def answers_ping(display, window):
    """Whether the window answers a _NET_WM_PING (waiting up to PATIENCE)."""
    done = subprocess.run([helper("e2e_wm_ping"), str(window)], env=dict(display.env, WM_PING_PATIENCE=str(PATIENCE)),
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return done.returncode == 0 and done.stdout.strip() == b"pong"

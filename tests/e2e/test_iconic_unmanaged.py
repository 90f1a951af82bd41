# SPDX-License-Identifier: MIT
"""An -iconic start that no window manager answers (none runs, or one too
busy to take the window in): the program does not leave its window on the
screen with nothing said; it says once that it watches with the window on
the screen, and watches."""
import os

import harness
from harness import MAIN_TITLE, PATIENCE, wait_for

FAKE_START = "2026-12-16 07:29:30"


class IconicWithoutManager(harness.ProgramTest):

    def setUp(self):
        super().setUp()
        # The display as the manager leaves it when it ends.
        harness.unwatch(self.display.window_manager)
        self.processes.end(self.display.window_manager)

    def test_says_so_once_and_watches(self):
        display, program = self.display, self.program
        log = os.path.join(self.scratch, "fired.log")
        entries = [dict(title="記録", command=self.recorder("record.sh", log), day=3, hour=7, minute=30)]
        program.write_profile(harness.profile_bytes(entries, harness.settings_bytes(watchInterval=1)))
        program.start(fake_time=FAKE_START, options=["-iconic"])
        main = program.wait_main_window()
        # The layer waits ten seconds for a manager before it gives up.
        notice = display.wait_window(MAIN_TITLE, exclude=(main,), timeout=PATIENCE + 10)
        display.run("xdotool", "windowfocus", "--sync", str(notice))
        display.key("Return")
        display.wait_gone(notice, what="the notice to close on Enter")
        wait_for(lambda: self.recorded(log), 40, "the entry due at 07:30 to start its program")
        self.assertTrue(display.is_viewable(main))


if __name__ == "__main__":
    harness.main()

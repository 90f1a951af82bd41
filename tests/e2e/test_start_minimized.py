# SPDX-License-Identifier: MIT

"""最小化で起動: with the main window minimized, an entry due this minute
that is to start minimized brings its program up iconic, a program itself
or through a desktop launcher; the same entries without the flag come up
normal.  The programs are X programs of the system's (xmessage), which
know nothing of being started minimized."""
import os

import harness
from harness import PATIENCE, wait_for

# 16 December 2026 is a Wednesday (day code 3).  The clock starts a few
# seconds before the entries' minute.
FAKE_START = "2026-12-16 07:29:55"


class StartMinimized(harness.ProgramTest):

    def launcher(self, name, title):
        """A desktop launcher of the test's own that runs xmessage."""
        path = os.path.join(self.folder("apps"), name + ".desktop")
        with open(path, "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=%s\nExec=xmessage -title %s %s\n" % (name, title, name))
        return path

    def window_state(self, window):
        """The ICCCM state and the EWMH states of a window."""
        display = self.display
        return display.property(window, "WM_STATE") + display.property(window, "_NET_WM_STATE")

    def test_entries_start_minimized_or_normal_as_they_say(self):
        program, display = self.program, self.display
        xmessage = "/usr/bin/xmessage"
        cases = [
            # title of the entry and of its window, command, params, startMinimized
            ("e2e-minimized", xmessage, "-title e2e-minimized minimized", 1),
            ("e2e-normal", xmessage, "-title e2e-normal normal", 0),
            ("e2e-launcher-minimized", self.launcher("minimized", "e2e-launcher-minimized"), "", 1),
            ("e2e-launcher-normal", self.launcher("normal", "e2e-launcher-normal"), "", 0),
        ]
        entries = [dict(title=title, command=command, params=params, day=3, hour=7, minute=30,
                        startMinimized=minimized) for title, command, params, minimized in cases]
        program.write_profile(harness.profile_bytes(entries, harness.settings_bytes(watchInterval=1)))
        program.start(fake_time=FAKE_START)
        main = program.wait_main_window()
        program.press_watch()
        wait_for(lambda: display.is_minimized(main), PATIENCE, "the watch button to minimize the window")

        windows = {}
        for title, _command, _params, _minimized in cases:
            windows[title] = wait_for(lambda: display.windows(title, visible=False), PATIENCE,
                                      "the window of %s" % title)[0]
        for title, _command, _params, minimized in cases:
            if minimized:
                wait_for(lambda: display.is_minimized(windows[title]), PATIENCE, "%s to be iconified" % title)
                self.assertIn("_NET_WM_STATE_HIDDEN", self.window_state(windows[title]), title)
                self.assertFalse(display.is_viewable(windows[title]), title)
        # The plain ones were shown and stay so: the minimized ones, which
        # came up in the same pass, are iconic by now.
        for title, _command, _params, minimized in cases:
            if not minimized:
                wait_for(lambda: display.is_viewable(windows[title]), PATIENCE, "%s to be shown" % title)
                self.assertIn("window state: Normal", self.window_state(windows[title]), title)
                self.assertNotIn("_NET_WM_STATE_HIDDEN", self.window_state(windows[title]), title)


class StartMinimizedUnderXfwm4(StartMinimized):
    window_manager = "xfwm4"


if __name__ == "__main__":
    harness.main()

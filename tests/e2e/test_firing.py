# SPDX-License-Identifier: MIT

"""The watch: with the main window minimized, an entry due this minute on
this weekday starts its program once, with its parameters and start
directory; an entry of another weekday does not; a missing program is
reported in a message box."""
import os
import time

import harness
from harness import MAIN_TITLE, PATIENCE, wait_for

# 16 December 2026 is a Wednesday (day code 3).  The clock starts two
# seconds before the entries' minute.
FAKE_START = "2026-12-16 07:29:58"
SECONDS_TO_THE_MINUTE = 2


class Firing(harness.ProgramTest):

    def test_due_entry_starts_its_program_once_only_while_minimized(self):
        program, display = self.program, self.display
        wednesday_log = os.path.join(self.scratch, "wednesday.log")
        thursday_log = os.path.join(self.scratch, "thursday.log")
        start_dir = self.folder("start dir")
        missing = os.path.join(self.scratch, "missing", "program")
        # In time order, as the program keeps them: the Wednesday entries by
        # their titles' bytes, then Thursday's.
        entries = [
            dict(title="水曜の記録", command=self.recorder("wednesday.sh", wednesday_log),
                 params="\"two words\" 'single quoted' plain", workDir=start_dir, day=3, hour=7, minute=30),
            dict(title="存在しない", command=missing, day=3, hour=7, minute=30),
            dict(title="木曜の記録", command=self.recorder("thursday.sh", thursday_log), day=4, hour=7, minute=30),
        ]
        program.write_profile(harness.profile_bytes(entries, harness.settings_bytes(watchInterval=1)))
        program.start(fake_time=FAKE_START)
        main = program.wait_main_window()

        # Into the entries' minute with the window open: several ticks, no pass.
        program.wait_fake_seconds(SECONDS_TO_THE_MINUTE + 2.5)
        self.assertEqual(self.recorded(wednesday_log), [], "a program started while the window was open")

        program.press_watch()
        wait_for(lambda: display.is_minimized(main), PATIENCE, "the watch button to minimize the window")

        ran = wait_for(lambda: self.recorded(wednesday_log), PATIENCE, "the Wednesday entry's program to run")
        self.assertEqual(ran, ["[two words][single quoted][plain] in " + start_dir])

        report = display.wait_window(MAIN_TITLE, exclude=(main,))
        display.activate(report)
        display.key("Return")
        display.wait_gone(report, what="the missing-program message to close on Enter")

        # Three more ticks in the same minute start nothing more.
        program.wait_fake_seconds(program.fake_seconds() + 3)
        self.assertLess(program.fake_seconds(), SECONDS_TO_THE_MINUTE + 60, "the minute is over too early")
        self.assertEqual(self.recorded(wednesday_log), ran, "the program ran again in its minute")
        self.assertEqual(self.recorded(thursday_log), [], "the Thursday entry's program ran on a Wednesday")
        self.assertTrue(display.is_minimized(main))


class FiringUnderXfwm4(Firing):
    window_manager = "xfwm4"


if __name__ == "__main__":
    harness.main()

# SPDX-License-Identifier: MIT

"""Setting the clock while the window watches: an entry due at the minute
that a clock set forward by a whole hour lands on fires, and an entry due at
the minute that a clock set back by a whole hour lands on fires once, not
again for the same date and minute."""
import os

import harness
from harness import PATIENCE, wait_for


class ClockStep(harness.ProgramTest):

    def fired(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return [line.split(" ")[0] for line in f.read().splitlines()]

    def test_entries_at_the_minutes_of_whole_hour_steps_fire_once(self):
        program, display = self.program, self.display
        self.log = os.path.join(self.scratch, "fired.log")
        recorder = self.recorder("record.sh", self.log)
        entries = [
            dict(title="早朝", command=recorder, params="06:30", day=7, hour=6, minute=30),
            dict(title="朝", command=recorder, params="07:30", day=7, hour=7, minute=30),
        ]
        program.write_profile(harness.profile_bytes(entries, harness.settings_bytes(watchInterval=1)))
        clock = harness.SettableClock(os.path.join(self.scratch, "clock"), "2026-12-16 06:29:52")
        program.start(clock=clock)
        main = program.wait_main_window()
        program.press_watch()
        wait_for(lambda: display.is_minimized(main), PATIENCE, "the watch button to minimize the window")

        wait_for(lambda: self.fired() == ["[06:30]"], PATIENCE, "the 06:30 entry to fire at 06:30")
        self.assertTrue(clock.shows().startswith("06:30"), clock.shows())

        clock.set_by(3600)
        wait_for(lambda: self.fired() == ["[06:30]", "[07:30]"], PATIENCE,
                 "the 07:30 entry to fire when the clock is set forward an hour into its minute")

        clock.set_by(-3600)
        landed = clock.shows()
        self.assertTrue(landed.startswith("06:30"), landed)
        # Ticks every second in the minute the clock went back to; its entry
        # has fired for this date and minute already.
        wait_for(lambda: clock.shows() >= "06:30:%02d" % min(int(landed[-2:]) + 4, 59), PATIENCE,
                 "four more seconds of the clock")
        self.assertTrue(clock.shows().startswith("06:30"), "the minute is over too early: " + clock.shows())
        self.assertEqual(self.fired(), ["[06:30]", "[07:30]"], "an entry fired twice for one date and minute")
        self.assertTrue(display.is_minimized(main))


if __name__ == "__main__":
    harness.main()

# SPDX-License-Identifier: MIT
"""Watching goes on through what the watch pass shows: a time signal that
closes by itself, and a missing-program message answered by Enter, end with
the main window still minimized, so that a program entry due in the next
minute starts.  Ten rounds in a row, each its own signal or message and its
own entry, the clock set to just before each minute."""
import os

import harness
from harness import MAIN_TITLE, PATIENCE, wait_for

ROUNDS = 10
DAY = "2026-12-16"
SIGNAL_TITLE = "2026/12/16(Wed) %02d:%02d"


def minute(n):
    """The n-th minute from 07:30, as (hour, minute)."""
    return divmod(7 * 60 + 30 + n, 60)


class WatchThroughDialogs(harness.ProgramTest):

    def start_watching(self, entries):
        program, display = self.program, self.display
        self.log = os.path.join(self.scratch, "fired.log")
        settings = harness.settings_bytes(watchInterval=1, autoErase=1, eraseSeconds=1, signalPosition=2)
        program.write_profile(harness.profile_bytes(entries, settings))
        self.clock = harness.SettableClock(os.path.join(self.scratch, "clock"), "%s 07:29:58" % DAY)
        program.start(clock=self.clock)
        main = program.wait_main_window()
        program.press_watch()
        wait_for(lambda: display.is_minimized(main), PATIENCE, "the watch button to minimize the window")
        return main

    def entries(self, shown):
        """For each round a shown entry (a signal or a missing program) and,
        a minute later, a recorder that writes the round's number."""
        recorder = self.recorder("record.sh", os.path.join(self.scratch, "fired.log"))
        entries = []
        for n in range(ROUNDS):
            hour, mine = minute(2 * n)
            entries.append(dict(shown(n), day=7, hour=hour, minute=mine))
            hour, mine = minute(2 * n + 1)
            entries.append(dict(title="記録 %d" % n, command=recorder, params=str(n), day=7, hour=hour, minute=mine))
        return entries

    def next_minute_fires(self, main, n):
        """Sets the clock to just before the round's second minute and waits
        for its recorder; the window must still be minimized."""
        hour, mine = minute(2 * n)
        self.assertTrue(self.display.is_minimized(main), "round %d: the window came back" % n)
        self.clock.set("%s %02d:%02d:58" % (DAY, hour, mine))
        wanted = ["[%d]" % k for k in range(n + 1)]
        wait_for(lambda: [line.split(" ")[0] for line in self.recorded(self.log)] == wanted, PATIENCE, "round %d: the entry after the dialog to start its program" % n)
        self.assertTrue(self.display.is_minimized(main), "round %d: the window came back" % n)
        # On to just before the next round's first minute.
        hour, mine = minute(2 * n + 1)
        self.clock.set("%s %02d:%02d:58" % (DAY, hour, mine))

    def test_a_self_closing_signal_leaves_the_window_minimized(self):
        display = self.display
        main = self.start_watching(self.entries(lambda n: dict(title="時報 %d" % n, timeSignal=1)))
        seen = []
        for n in range(ROUNDS):
            signal = display.wait_window(SIGNAL_TITLE % minute(2 * n), exclude=seen)
            seen.append(signal)
            display.wait_gone(signal, what="round %d: the time signal to close by itself" % n)
            self.next_minute_fires(main, n)

    def test_a_missing_program_message_answered_by_enter_leaves_the_window_minimized(self):
        display = self.display
        missing = os.path.join(self.scratch, "missing", "program")
        main = self.start_watching(self.entries(lambda n: dict(title="存在しない %d" % n, command=missing)))
        seen = [main]
        for n in range(ROUNDS):
            report = display.wait_window(MAIN_TITLE, exclude=seen)
            seen.append(report)
            display.activate(report)
            display.key("Return")
            display.wait_gone(report, what="round %d: the message to close on Enter" % n)
            self.next_minute_fires(main, n)


class WatchThroughDialogsUnderXfwm4(WatchThroughDialogs):
    window_manager = "xfwm4"


if __name__ == "__main__":
    harness.main()

# SPDX-License-Identifier: MIT
"""The notice of missed entries: when the clock is set forward over due
entries while the window watches, none of them runs late, and one desktop
notice, sent to a notification service of the test's own on a session bus of
its own, names each with its time; a step over no due entry sends nothing;
a second gap while the notice is open replaces it with one that names both
gaps' entries.  Without a notification service the same lines go to the
program's standard error, and the watch goes on."""
import os

import harness
import notification_service
from harness import PATIENCE, wait_for

SUMMARY = "実行されなかった予定"


class MissedNotice(harness.ProgramTest):

    def setUp(self):
        missing = notification_service.missing_tools()
        if missing:
            self.skipTest("not installed: " + ", ".join(missing))
        super().setUp()
        self.bus = notification_service.NotificationBus(self.processes, self.display.env, self.scratch)
        self.log = os.path.join(self.scratch, "fired.log")

    def start_watching(self, entries, start="2026-12-16 07:28:58"):
        """Starts the program watching once a second, its clock at start,
        and returns once the entry "朝" at 07:29 has fired: the first pass
        has run, so the clock's next step is a gap."""
        recorder = self.recorder("record.sh", self.log)
        entries = [dict(title="朝", command=recorder, params="07:29", day=7, hour=7, minute=29)] + [
            dict(e, command=e.get("command", recorder)) for e in entries]
        self.program.write_profile(
            harness.profile_bytes(entries, harness.settings_bytes(watchInterval=1, autoErase=0)))
        self.clock = harness.SettableClock(os.path.join(self.scratch, "clock"), start)
        # The program's standard error of earlier runs stays in its log.
        self.stderr = os.path.join(self.output, "dawncall.log")
        self.stderr_from = os.path.getsize(self.stderr) if os.path.exists(self.stderr) else 0
        self.program.start(clock=self.clock, env={"DBUS_SESSION_BUS_ADDRESS": self.bus.env["DBUS_SESSION_BUS_ADDRESS"]})
        main = self.program.wait_main_window()
        self.program.press_watch()
        wait_for(lambda: self.display.is_minimized(main), PATIENCE, "the watch button to minimize the window")
        self.wait_fired(["[07:29]"], "the 07:29 entry to fire")

    def signal_and_program(self):
        """A time signal at 07:40, a program at 07:45 and an entry at 07:50."""
        return [
            dict(title="会議の時間", day=7, hour=7, minute=40, timeSignal=1),
            dict(title="バックアップ", command=self.recorder("backup.sh", self.log), params="07:45", day=7, hour=7,
                 minute=45),
            dict(title="昼", params="07:50", day=7, hour=7, minute=50),
        ]

    def fired(self):
        return [line.split(" ")[0] for line in self.recorded(self.log)]

    def wait_fired(self, expected, what):
        wait_for(lambda: self.fired() == expected, PATIENCE, what)

    def assertNothingElseShown(self):
        # A time signal that ran would stand open (it does not close by
        # itself here) and hold the watch.
        self.assertEqual(self.display.windows_of(self.program.process.pid), set(), "a window of the program is up")

    def test_a_clock_set_forward_over_two_entries_runs_neither_and_names_both(self):
        self.bus.start_service()
        self.start_watching(self.signal_and_program())
        self.clock.set("2026-12-16 07:49:58")
        notice = wait_for(lambda: self.bus.notices(), PATIENCE, "the notice of the missed entries")[0]
        self.assertEqual(notice["summary"], SUMMARY)
        self.assertEqual(notice["body"], "07:40 会議の時間 (時報)\n07:45 バックアップ (backup.sh)")
        self.assertEqual(notice["app_name"], harness.MAIN_TITLE)
        self.assertEqual(notice["replaces_id"], 0)
        self.assertEqual(notice["hints"]["desktop-entry"], "dawncall")
        self.assertEqual(notice["hints"]["image-data"]["width"], 32)
        self.assertEqual(notice["actions"], [])
        # The watch goes on: the next entry fires in its minute, and by
        # then no second notice has come.
        self.wait_fired(["[07:29]", "[07:50]"], "the 07:50 entry to fire after the notice")
        self.assertEqual(len(self.bus.notices()), 1, self.bus.notices())
        self.assertNothingElseShown()

    def test_a_step_over_no_due_entry_sends_nothing_and_a_second_gap_replaces_the_first(self):
        self.bus.start_service()
        self.start_watching([
            dict(title="昼", params="07:50", day=7, hour=7, minute=50),
            dict(title="午後", params="08:10", day=7, hour=8, minute=10),
            dict(title="夕方", params="08:30", day=7, hour=8, minute=30),
        ])
        self.clock.set("2026-12-16 07:49:58")
        self.wait_fired(["[07:29]", "[07:50]"], "the 07:50 entry to fire after a step over no entry")
        self.assertEqual(self.bus.notices(), [])

        self.clock.set("2026-12-16 08:20:00")
        first = wait_for(lambda: self.bus.notices(), PATIENCE, "the notice of the first gap")[0]
        self.assertEqual(first["body"], "08:10 午後 (record.sh)")
        # The notice is still open: the next gap's notice takes its place
        # and names both gaps' entries.
        self.clock.set("2026-12-16 08:40:00")
        notices = wait_for(lambda: self.bus.notices()[1:], PATIENCE, "the notice of the second gap")
        self.assertEqual(notices[0]["replaces_id"], first["id"])
        self.assertEqual(notices[0]["body"], "08:10 午後 (record.sh)\n08:30 夕方 (record.sh)")
        self.assertEqual(self.fired(), ["[07:29]", "[07:50]"])

    def test_without_a_notification_service_the_lines_go_to_standard_error(self):
        self.start_watching(self.signal_and_program())
        self.clock.set("2026-12-16 07:49:58")
        expected = ["dawncall: " + SUMMARY, "dawncall: 07:40 会議の時間 (時報)", "dawncall: 07:45 バックアップ (backup.sh)"]

        def logged():
            with open(self.stderr, "rb") as f:
                f.seek(self.stderr_from)
                lines = f.read().decode("utf-8", "replace").splitlines()
            return [line for line in lines if line in expected] == expected
        wait_for(logged, PATIENCE, "the missed entries on standard error")
        self.wait_fired(["[07:29]", "[07:50]"], "the 07:50 entry to fire after the lines")
        self.assertNothingElseShown()


if __name__ == "__main__":
    harness.main()

# SPDX-License-Identifier: MIT
"""Everything by keyboard alone, on a real X server with a window manager:
an entry made at 07:30 with the editor's hour and minute, the Now button
pressed by Enter, the watch interval and the erase time set with their
scroll bars, each saved; and a delete confirmation answered いいえ by Tab
and Enter, which keeps the entry, with the focus rectangle seen moving to
the focused button."""
import calendar
import os
import time

import harness
from harness import ADD_TITLE, MAIN_TITLE, PATIENCE, wait_for

INTERVAL_TITLE = "監視間隔の設定"
SIGNAL_SETTINGS_TITLE = "時報の設定"
START = "2026-12-16 14:27:05"


class Keyboard(harness.ProgramTest):

    def open_window(self, keys, title):
        """Presses keys in the active main window and waits until the window
        they open is active, so that the next keys go there."""
        display = self.display
        display.activate(self.main)
        display.key(*keys)
        window = display.wait_window(title, exclude=(self.main,))
        display.wait_focus(window, "the %s to take the focus" % title)
        return window

    def start(self, entries=(), fake_time=None):
        if entries:
            self.program.write_profile(harness.profile_bytes(entries))
        self.program.start(fake_time=fake_time)
        self.main = self.program.wait_main_window()

    def fake_minute(self):
        """The hour and minute the program's clock shows now."""
        now = time.gmtime(calendar.timegm(time.strptime(START, "%Y-%m-%d %H:%M:%S")) + self.program.fake_seconds())
        return now.tm_hour, now.tm_min

    def test_an_entry_at_0730_made_by_keyboard(self):
        display = self.display
        self.start()
        editor = self.open_window(["alt+a"], ADD_TITLE)
        display.type_text("朝の仕事")
        display.key("Tab")
        display.type_text("/bin/true")
        # Parameters, start directory, the day box, then the hour.
        display.key(*["Tab"] * 4)
        display.key(*["Right"] * 7)
        display.key("Tab")
        display.key(*["Right"] * 30)
        display.key("Return")
        display.wait_gone(editor, what="the editor to close on Enter")
        fields = harness.slot_fields(self.program.wait_saved(), 0)
        self.assertEqual((fields["hour"], fields["minute"], fields["day"]), (7, 30, 7))
        self.assertEqual(fields["command"].rstrip(b"\0"), b"/bin/true")

    def test_now_pressed_by_keyboard(self):
        display = self.display
        self.start(fake_time=START)
        editor = self.open_window(["alt+a"], ADD_TITLE)
        display.type_text("今")
        display.key("Tab")
        display.type_text("/bin/true")
        # Parameters, start directory, the day box, the hour, the minute,
        # then the tiny Now button, which Enter presses; the focus goes to
        # the hour, and the next Enter is OK's.
        display.key(*["Tab"] * 6)
        before = self.fake_minute()
        display.key("Return")
        display.key("Return")
        display.wait_gone(editor, what="the editor to close on the second Enter")
        after = self.fake_minute()
        fields = harness.slot_fields(self.program.wait_saved(), 0)
        self.assertIn((fields["hour"], fields["minute"]), (before, after))

    def test_watch_interval_and_erase_time_set_by_keyboard(self):
        display = self.display
        self.start()
        # ファイル(F) → 設定(S) → 監視間隔(T): OK has the focus; Tab goes to
        # Cancel, then to the scroll bar.
        dialog = self.open_window(["alt+f", "s", "t"], INTERVAL_TITLE)
        display.key("Tab", "Tab", "Right", "Right", "Right", "Return")
        display.wait_gone(dialog, what="the watch-interval dialog to close on Enter")
        saved = self.program.wait_saved()
        self.assertEqual(harness.SETTINGS.unpack(harness.settings_of(saved))[0], 8)

        # ファイル(F) → 設定(S) → 時報(S): the first position button has the
        # focus; past the other four, the check box, OK and Cancel lies the
        # erase time's bar, at 3 seconds.
        dialog = self.open_window(["alt+f", "s", "s"], SIGNAL_SETTINGS_TITLE)
        display.key(*["Tab"] * 8)
        display.key("Right", "Right", "Next", "Return")
        display.wait_gone(dialog, what="the time-signal settings to close on Enter")
        settings = harness.SETTINGS.unpack(harness.settings_of(self.program.wait_saved(saved)))
        self.assertEqual((settings[0], settings[3]), (8, 7))

    def test_enter_on_no_keeps_the_entry_and_the_focus_shows(self):
        program, display = self.program, self.display
        entry = dict(title="残す", command="/bin/true", day=7, hour=7, minute=30)
        self.start([entry])
        stored = program.read_profile()
        program.click_list_line(0)
        question = self.open_window(["alt+d"], MAIN_TITLE)
        x, y, width, height = display.geometry(question)

        def halves(picture):
            # The buttons stand in a row, centred: はい left of the middle,
            # いいえ right of it.
            return (picture.region(x, y, width // 2, height), picture.region(x + width // 2, y, width // 2, height))

        def settled():
            """A picture of the box that no longer changes."""
            last = [None]

            def same():
                now = halves(display.picture())
                same_as_before = now == last[0]
                last[0] = now
                return now if same_as_before else None
            return wait_for(same, PATIENCE, "the box to stand still")

        on_yes = settled()
        display.key("Tab")
        on_no = wait_for(lambda: (lambda now: now if now[1] != on_yes[1] else None)(halves(display.picture())),
                         PATIENCE, "the focus rectangle to show on いいえ")
        on_no = settled()
        display.screenshot(os.path.join(self.output, "focus-on-no.png"))
        self.assertTrue(on_no[0] != on_yes[0], "the focus rectangle stayed on はい")
        # Tab goes round to はい, which looks as it did.
        display.key("Tab")
        wait_for(lambda: halves(display.picture()) == on_yes, PATIENCE, "the focus to come back to はい as before")
        display.key("Tab")
        wait_for(lambda: halves(display.picture()) == on_no, PATIENCE, "the focus to go to いいえ again")
        display.key("Return")
        display.wait_gone(question, what="the question to close on Enter")
        self.assertEqual(program.view().lines_with_text(), [0], "the entry is gone from the list")
        self.assertEqual(program.read_profile(), stored, "the profile file changed")


if __name__ == "__main__":
    harness.main()

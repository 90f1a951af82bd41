# SPDX-License-Identifier: MIT

"""The time signal: a due time-signal entry shows the always-on-top window
titled with the date and time of its opening, at the configured place and in
the configured colours; it closes by itself after the erase time, or on a
click when it does not close by itself."""
import harness
from harness import PATIENCE, SCREEN_HEIGHT, SCREEN_WIDTH, rgb_of, wait_for

# 16 December 2026 is a Wednesday; the entries are due at 07:30, the minute
# the clock starts in.
FAKE_START = "2026-12-16 07:30:00"
SIGNAL_TITLE = "2026/12/16(Wed) 07:30"
# 192 x 24 units and a one-pixel border.
WIDTH, HEIGHT = 386, 50


class TimeSignal(harness.ProgramTest):

    def show_signal(self, settings, count=1):
        """Starts watching with count time-signal entries due now; returns the first signal."""
        entries = [dict(title="朝礼の時間です %d" % i, day=3, hour=7, minute=30, timeSignal=1) for i in range(count)]
        profile = harness.profile_bytes(entries, harness.settings_bytes(watchInterval=1, **settings))
        self.program.write_profile(profile)
        self.program.start(fake_time=FAKE_START)
        main = self.program.wait_main_window()
        self.program.press_watch()
        wait_for(lambda: self.display.is_minimized(main), PATIENCE, "the watch button to minimize the window")
        return self.display.wait_window(SIGNAL_TITLE)

    def assertLooksRight(self, window, place, settings):
        display = self.display
        self.assertEqual(display.geometry(window), place + (WIDTH, HEIGHT))
        self.assertIn("_NET_WM_STATE_ABOVE", display.property(window, "_NET_WM_STATE"), "not always on top")
        # Inside the border and the white frame of the static control: the
        # background colour, with the two lines drawn in the text colour.
        x, y = place
        colours = display.still_picture().colours(x + 2, y + 2, WIDTH - 4, HEIGHT - 4)
        back, text = rgb_of(settings["signalBackColor"]), rgb_of(settings["signalTextColor"])
        commonest = max(colours, key=colours.get)
        self.assertEqual(commonest, back, "the background is not the background colour")
        self.assertGreater(colours.get(text, 0), 100, "hardly anything is drawn in the text colour")

    def test_closes_by_itself_after_the_erase_time(self):
        # Bottom right, an erase time of 5 seconds, colours of its own.
        settings = dict(signalPosition=4, autoErase=1, eraseSeconds=5, signalTextColor=0x0000FFFF,
                        signalBackColor=0x00402000)
        window = self.show_signal(settings)
        opened = self.program.fake_seconds()
        self.assertLooksRight(window, (SCREEN_WIDTH - WIDTH, SCREEN_HEIGHT - HEIGHT), settings)
        # Still there two seconds after it opened, gone a few seconds later
        # without anyone touching it.
        self.program.wait_fake_seconds(opened + 2)
        self.assertTrue(self.display.is_viewable(window), "the time signal closed before its erase time")
        self.display.wait_gone(window, what="the time signal to close by itself")
        self.assertIsNone(self.program.process.poll(), "the program ended")

    def test_without_auto_erase_stays_until_clicked(self):
        # Centred (moved toward the corner to a multiple of 8 pixels), the
        # default colours, and an erase time that must not count.
        settings = dict(signalPosition=2, autoErase=0, eraseSeconds=2)
        window = self.show_signal(settings)
        colours = dict(signalTextColor=0x00FF8080, signalBackColor=0x00800000)
        # (1024 - 386) / 2 = 319 and (768 - 50) / 2 = 359, each cut down to a multiple of 8.
        place = (312, 352)
        self.assertLooksRight(window, place, colours)
        self.program.wait_fake_seconds(self.program.fake_seconds() + 3.5)
        self.assertTrue(self.display.is_viewable(window), "the time signal closed by itself")
        self.display.click(window, 100, 25)
        self.display.wait_gone(window, what="the time signal to close on a click")

    def test_closes_on_enter_keypad_enter_and_escape(self):
        # Four signals due in the same minute open one after the other, each
        # once the one before has closed: by Return, by the keypad's Enter,
        # by Esc and by a click.
        display = self.display
        window = self.show_signal(dict(signalPosition=2, autoErase=0), count=4)
        seen = []
        for way in ("Return", "KP_Enter", "Escape", "click"):
            if seen:
                window = display.wait_window(SIGNAL_TITLE, exclude=seen)
            seen.append(window)
            display.activate(window)
            if way == "click":
                display.click(window, 100, 25)
            else:
                display.key(way)
            display.wait_gone(window, what="the time signal to close on %s" % way)
        self.assertIsNone(self.program.process.poll(), "the program ended")


class TimeSignalUnderXfwm4(TimeSignal):
    window_manager = "xfwm4"


if __name__ == "__main__":
    harness.main()

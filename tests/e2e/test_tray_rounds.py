# SPDX-License-Identifier: MIT
"""Under i3 with a tray, which never minimizes a window: the window keeps
its place across rounds of watching from the tray and coming back, and the
time signal stands where its settings put it, as under openbox."""
import harness
from harness import PATIENCE, SCREEN_HEIGHT, SCREEN_WIDTH, wait_for

ROUNDS = 10
FAKE_START = "2026-12-16 07:29:00"
SIGNAL_TITLE = "2026/12/16(Wed) 07:30"
# 192 x 24 units and a one-pixel border.
SIGNAL_WIDTH, SIGNAL_HEIGHT = 386, 50


class TrayRoundsUnderI3(harness.ProgramTest):
    window_manager = "i3"

    def click_icon(self, icon):
        _x, _y, width, height = self.display.geometry(icon)
        self.display.click(icon, width // 2, height // 2)

    def test_the_window_keeps_its_place_across_rounds(self):
        display, program = self.display, self.program
        display.start_tray()
        program.start()
        main = program.wait_main_window()
        place = display.geometry(main)
        for n in range(ROUNDS):
            program.press_watch()
            wait_for(lambda: not display.is_viewable(main), PATIENCE, "round %d: the window to leave" % n)
            icon = wait_for(display.tray_icons, PATIENCE, "round %d: the icon in the tray" % n)[0]
            self.click_icon(icon)
            wait_for(lambda: display.is_viewable(main), PATIENCE, "round %d: the window to come back" % n)
            wait_for(lambda: not display.tray_icons(), PATIENCE, "round %d: the icon to leave the tray" % n)
            # The manager may take a moment to put the window back: the
            # place is read once it stands still.
            now = wait_for(lambda: self.settled(main), PATIENCE, "round %d: the window to stand still" % n)
            for was, is_ in zip(place[:2], now[:2]):
                self.assertLessEqual(abs(was - is_), 2, "round %d: the window moved from %r to %r" % (n, place, now))
            self.assertEqual(now[2:], place[2:], "round %d: the window changed its size" % n)

    def settled(self, window):
        first = self.display.geometry(window)
        pictures = [self.display.geometry(window) for _ in range(3)]
        return first if all(p == first for p in pictures) else None

    def test_the_signal_stands_at_its_place(self):
        display, program = self.display, self.program
        display.start_tray()
        # signalPosition: 0 top left, 1 top right, 2 centre, 3 bottom left, 4 bottom right.
        centre = ((SCREEN_WIDTH - SIGNAL_WIDTH) // 2 // 8 * 8, (SCREEN_HEIGHT - SIGNAL_HEIGHT) // 2 // 8 * 8)
        places = [(2, centre), (4, (SCREEN_WIDTH - SIGNAL_WIDTH, SCREEN_HEIGHT - SIGNAL_HEIGHT)), (0, (0, 0))]
        for position, place in places:
            with self.subTest(position=position):
                entries = [dict(title="時報", day=3, hour=7, minute=30, timeSignal=1)]
                settings = harness.settings_bytes(watchInterval=1, autoErase=0, signalPosition=position)
                program.write_profile(harness.profile_bytes(entries, settings))
                program.start(fake_time="2026-12-16 07:29:58", options=["-iconic"])
                signal = display.wait_window(SIGNAL_TITLE)
                wait_for(lambda: self.settled(signal), PATIENCE, "the signal to stand still")
                self.assertEqual(display.geometry(signal), place + (SIGNAL_WIDTH, SIGNAL_HEIGHT))
                self.processes.end(program.process)


if __name__ == "__main__":
    harness.main()

# SPDX-License-Identifier: MIT

"""Watching where the desktop does not minimize: under i3, which never
iconifies a window, the watch button takes the main window off the screen
and shows its icon in the tray; entries fire; a click on the icon (or
starting the program again) brings the window back and the watching stops.
Started with -iconic the program goes to the tray at once.  Without a tray
the program says once that the window stays on the screen, and watches.
Under managers that do minimize (openbox, xfwm4) the window becomes an icon
as before, with no tray icon even where there is a tray."""
import os
import time

import harness
from harness import MAIN_TITLE, PATIENCE, wait_for

# 16 December 2026 is a Wednesday (day code 3).  The clock starts in the
# minute of the first entry; the second entry is due in the next minute,
# which the tests reach only after the window is back on the screen.
FAKE_START = "2026-12-16 07:30:40"
SECONDS_TO_THE_NEXT_MINUTE = 20

# Long enough for the layer to have given up waiting for the manager to
# iconify the window, with room for a busy machine.
SETTLING = 4


class TrayScenario(harness.ProgramTest):

    def write_entries(self):
        """An entry due now and one due in the next minute."""
        self.now_log = os.path.join(self.scratch, "now.log")
        self.next_log = os.path.join(self.scratch, "next.log")
        entries = [
            dict(title="いま", command=self.recorder("now.sh", self.now_log), day=3, hour=7, minute=30),
            dict(title="次の分", command=self.recorder("next.sh", self.next_log), day=3, hour=7, minute=31),
        ]
        self.program.write_profile(harness.profile_bytes(entries, harness.settings_bytes(watchInterval=1)))

    def start_with_entries(self):
        self.write_entries()
        self.program.start(fake_time=FAKE_START)
        return self.program.wait_main_window()

    def click_icon(self, icon):
        _x, _y, width, height = self.display.geometry(icon)
        self.display.click(icon, width // 2, height // 2)

    def assertStillInTheFirstMinute(self):
        self.assertLess(self.program.fake_seconds(), SECONDS_TO_THE_NEXT_MINUTE,
                        "the machine was too slow: the next entry's minute came before the check")


class TrayUnderI3(TrayScenario):
    window_manager = "i3"

    def test_watch_goes_to_the_tray_and_a_click_on_the_icon_restores(self):
        display, program = self.display, self.program
        display.start_tray()
        main = self.start_with_entries()
        self.assertEqual(display.tray_icons(), [], "a tray icon before the watch")

        program.press_watch()
        wait_for(lambda: not display.is_viewable(main), PATIENCE, "the watch to take the window off the screen")
        icons = wait_for(display.tray_icons, PATIENCE, "the program's icon in the tray")
        self.assertEqual(len(icons), 1, "one icon in the tray")
        x, y, width, height = display.geometry(icons[0])
        # The program's icon, not an empty square of the tray's colour.
        self.assertGreater(len(display.still_picture().colours(x, y, width, height)), 2, "the tray icon shows no picture")
        wait_for(lambda: self.recorded(self.now_log), PATIENCE, "the entry due now to run while in the tray")

        self.click_icon(icons[0])
        wait_for(lambda: display.is_viewable(main), PATIENCE, "a click on the icon to restore the window")
        wait_for(lambda: not display.tray_icons(), PATIENCE, "the icon to leave the tray")

        # Started again while it waits in the tray, the program brings its
        # window back.
        program.press_watch()
        wait_for(display.tray_icons, PATIENCE, "the icon in the tray again")
        second = self.processes.start([program.path], program.environment(), "second", cwd=program.folder)
        self.assertEqual(program.wait_exit(process=second), 0)
        wait_for(lambda: display.is_viewable(main), PATIENCE, "a second start to restore the window")
        wait_for(lambda: not display.tray_icons(), PATIENCE, "the icon to leave the tray")
        self.assertStillInTheFirstMinute()

        # With the window back the program watches no more: the next
        # minute's entry does not run.
        program.wait_fake_seconds(SECONDS_TO_THE_NEXT_MINUTE + 3)
        self.assertEqual(self.recorded(self.next_log), [], "an entry ran while the window was open")
        self.assertEqual(len(self.recorded(self.now_log)), 1, "the entry due now ran more than once")
        self.assertTrue(display.is_viewable(main))


class IconicStartUnderI3(TrayScenario):
    window_manager = "i3"

    def test_iconic_start_waits_in_the_tray(self):
        display, program = self.display, self.program
        display.start_tray()
        self.write_entries()
        program.start(fake_time=FAKE_START, options=["-iconic"])

        icons = wait_for(display.tray_icons, PATIENCE, "the program's icon in the tray")
        main = wait_for(lambda: display.windows(MAIN_TITLE, visible=False), PATIENCE, "the main window")[0]
        self.assertFalse(display.is_viewable(main), "the window stands on the screen beside its icon")
        wait_for(lambda: self.recorded(self.now_log), PATIENCE, "the entry due now to run")

        self.click_icon(icons[0])
        wait_for(lambda: display.is_viewable(main), PATIENCE, "a click on the icon to show the window")
        wait_for(lambda: not display.tray_icons(), PATIENCE, "the icon to leave the tray")


class NoTrayUnderI3(TrayScenario):
    window_manager = "i3"

    def test_watch_without_tray_says_so_once_and_watches(self):
        display, program = self.display, self.program
        main = self.start_with_entries()

        program.press_watch()
        notice = display.wait_window(MAIN_TITLE, exclude=(main,))
        self.assertTrue(display.is_viewable(main), "the window left the screen with nowhere to go")
        display.activate(notice)
        display.key("Return")
        display.wait_gone(notice, what="the notice to close on Enter")
        wait_for(lambda: self.recorded(self.now_log), PATIENCE, "the entry due now to run")

        # A second press of the watch button tells it no more.
        display.activate(main)
        program.press_watch()
        time.sleep(SETTLING)
        self.assertEqual([w for w in display.windows(MAIN_TITLE) if w != main], [], "the notice came again")
        self.assertEqual(len(self.recorded(self.now_log)), 1, "the entry due now ran more than once")


class IconUnderOpenbox(TrayScenario):

    def test_watch_iconifies_with_no_tray_icon(self):
        display, program = self.display, self.program
        display.start_tray()
        main = self.start_with_entries()

        program.press_watch()
        wait_for(lambda: display.is_minimized(main), PATIENCE, "the watch button to minimize the window")
        wait_for(lambda: self.recorded(self.now_log), PATIENCE, "the entry due now to run")
        time.sleep(SETTLING)
        self.assertEqual(display.tray_icons(), [], "a tray icon beside the iconified window")
        self.assertTrue(display.is_minimized(main), "the window came back by itself")


class IconUnderXfwm4(IconUnderOpenbox):
    window_manager = "xfwm4"


if __name__ == "__main__":
    harness.main()

# SPDX-License-Identifier: MIT

"""The first start, without a profile file: the centred main window with an
empty list and the count 00/30, and no profile file until something changes."""
import os

import harness
from harness import MAIN_TITLE, ADD_TITLE, SCREEN_WIDTH, SCREEN_HEIGHT


class FirstStart(harness.ProgramTest):

    def test_first_start_shows_an_empty_list_and_writes_no_file(self):
        program, display = self.program, self.display
        program.start()
        main = program.wait_main_window()

        # The client area is 196 x 104 units (392 x 208 pixels) below the
        # 20-pixel menu bar.
        x, y, width, height = display.geometry(main)
        self.assertEqual((width, height), (392, 208 + harness.MENU_BAR_HEIGHT))

        # The program centres its window, frame included, on the screen.
        left, right, top, bottom = display.frame_extents(main)
        margins = (x - left, SCREEN_WIDTH - (x + width + right), y - top, SCREEN_HEIGHT - (y + height + bottom))
        self.assertLessEqual(abs(margins[0] - margins[1]), 1, "left and right margins %r" % (margins,))
        self.assertLessEqual(abs(margins[2] - margins[3]), 1, "top and bottom margins %r" % (margins,))

        # A fixed-size window: it can be minimized and closed, but neither
        # resized nor maximized.
        actions = display.property(main, "_NET_WM_ALLOWED_ACTIONS")
        self.assertIn("_NET_WM_ACTION_MINIMIZE", actions)
        self.assertIn("_NET_WM_ACTION_CLOSE", actions)
        self.assertNotIn("_NET_WM_ACTION_RESIZE", actions)
        self.assertNotIn("_NET_WM_ACTION_MAXIMIZE", actions)

        view = program.view()
        self.assertEqual(view.lines_with_text(), [], "the list shows lines")
        self.assertEqual(view.label_pattern_mismatches("00/30"), [], "the count label does not read 00/30")
        self.assertFalse(os.path.exists(program.profile), "a profile file was written at start-up")

        # Opening the editor and cancelling it changes nothing, so nothing is saved.
        display.activate(main)
        display.key("alt+a")
        editor = display.wait_window(ADD_TITLE)
        display.activate(editor)
        display.key("Escape")
        display.wait_gone(editor, what="the editor to close on Escape")
        self.assertFalse(os.path.exists(program.profile), "a profile file was written after Cancel")

        # The File menu's Exit ends the program with exit code 0.
        display.activate(main)
        display.key("alt+f")
        display.key("x")
        self.assertEqual(program.wait_exit(), 0)
        self.assertEqual(display.windows(MAIN_TITLE), [])
        self.assertFalse(os.path.exists(program.profile), "a profile file was written at exit")


class FirstStartUnderXfwm4(FirstStart):
    window_manager = "xfwm4"


if __name__ == "__main__":
    harness.main()

# SPDX-License-Identifier: MIT

"""The keyboard focus in the entry editor: Tab walks its thirteen tab stops
in template order, and every control shows that it holds the focus: edits
their frame, the day box its selected text, buttons and check boxes a
dotted rectangle round their text, the tiny Now button one inside its edge.  Each control is compared with itself
while another control holds the focus."""
import harness
from harness import ADD_TITLE, PATIENCE, Dialog, Regist, dlu, wait_for

# The tab stops in template order, with their rectangles in dialog units
# (the day box by its closed height).
TAB_STOPS = [
    ("title edit", (88, 8, 100, 12)),
    ("command edit", (88, 24, 100, 12)),
    ("parameter edit", (88, 40, 100, 12)),
    ("start-directory edit", (88, 56, 100, 12)),
    ("day box", (16, 88, 24, 12)),
    ("hour edit", (68, 88, 12, 12)),
    ("minute edit", (92, 88, 12, 12)),
    ("Now button", (104, 80, 6, 6)),
    ("start-minimized box", (120, 96, 68, 10)),
    ("time-signal box", (120, 108, 68, 10)),
    ("browse button", (136, 76, 50, 15)),
    ("OK button", (80, 124, 50, 15)),
    ("cancel button", (136, 124, 50, 15)),
]
MINUTE_EDIT = (92, 88, 12, 12)


class Focus(harness.ProgramTest):

    def region(self, picture, box):
        x, y = dlu(box[0], box[1])
        width, height = dlu(box[2], box[3])
        return picture.region(self.origin[0] + x, self.origin[1] + y, width, height)

    def wait_focus_shown(self, name, box, unfocused):
        """Waits until the control's pixels differ from how it looks without the focus."""
        return wait_for(lambda: self.region(self.display.picture(), box) != unfocused, PATIENCE,
                        "the %s to show the focus" % name)

    def test_every_tab_stop_shows_the_focus(self):
        program, display = self.program, self.display
        program.start()
        main = program.wait_main_window()
        display.activate(main)
        display.key("alt+a")
        editor = Dialog(display, display.wait_window(ADD_TITLE))
        display.activate(editor.window)
        self.origin = display.geometry(editor.window)[:2]

        # The editor opens with the focus in the title edit: every other
        # control shows here how it looks without the focus.
        title_x, title_y = dlu(*TAB_STOPS[0][1][:2])
        title_width, title_height = dlu(*TAB_STOPS[0][1][2:])
        opened = display.still_picture(ignore=[(self.origin[0] + title_x, self.origin[1] + title_y, title_width,
                                                title_height)])
        unfocused = {name: self.region(opened, box) for name, box in TAB_STOPS[1:]}

        previous = None
        for name, box in TAB_STOPS[1:]:
            display.key("Tab")
            self.wait_focus_shown(name, box, unfocused[name])
            if previous is not None:
                # The focus has left the control before: it looks as it did.
                wait_for(lambda: self.region(display.picture(), previous[1]) == unfocused[previous[0]], PATIENCE,
                         "the %s to look as before once the focus has left it" % previous[0])
            previous = (name, box)

        # Round to the title edit, which now looks other than without the
        # focus (seen while the cancel button had it).
        title_name, title_box = TAB_STOPS[0]
        without = self.region(display.picture(), title_box)
        display.key("Tab")
        self.wait_focus_shown(title_name, title_box, without)

        # The arrows give the focus to their edit too.  One step right and
        # one back leave its text as it was.
        editor.click(*Regist.MINUTE_RIGHT)
        editor.click(*Regist.MINUTE_LEFT)
        self.wait_focus_shown("minute edit", MINUTE_EDIT, unfocused["minute edit"])


if __name__ == "__main__":
    harness.main()

# SPDX-License-Identifier: MIT

"""An entry's life through the main window and the editor: added with a
Japanese title, edited, deleted; the profile file checked byte for byte after
each step."""
import os

import harness
from harness import ADD_TITLE, EDIT_TITLE, MAIN_TITLE, Dialog, Regist

TITLE = "会議の準備 ﾃｽﾄ"
# The same title as the file must hold it: code page 932, half-width
# katakana as single bytes.
TITLE_CP932 = bytes.fromhex("89 ef 8b 63 82 cc 8f 80 94 f5 20 c3 bd c4")
PARAMS = "\"two words\" 'single quoted' plain"


class AddEditDelete(harness.ProgramTest):

    def test_add_edit_and_delete_an_entry(self):
        program, display = self.program, self.display
        command = self.recorder("morning.sh", os.path.join(self.scratch, "ran.log"))
        work_dir = self.folder("start here")
        program.start()
        main = program.wait_main_window()
        empty_label = program.view().label_cells()

        # ---- Add: Alt+A opens the editor in add mode ----
        display.activate(main)
        display.key("alt+a")
        editor = Dialog(display, display.wait_window(ADD_TITLE))
        display.activate(editor.window)
        for field, text in ((Regist.TITLE, TITLE), (Regist.COMMAND, command), (Regist.PARAMS, PARAMS),
                            (Regist.WORKDIR, work_dir)):
            editor.click(field[0] + 4, field[1] + 6)
            display.type_text(text)
        # The hour starts at 00: seven steps right make 07; one step left
        # turns the minute's 00 into 59.
        for _ in range(7):
            editor.click(*Regist.HOUR_RIGHT)
        editor.click(*Regist.MINUTE_LEFT)
        editor.click(*Regist.OK)
        display.wait_gone(editor.window, what="the editor to close on OK")

        added = self.program.wait_saved()
        self.assertEqual(added[:8], b"PROFILE\0")
        self.assertEqual(harness.slot_fields(added, 0)["title"].rstrip(b"\0"), TITLE_CP932)
        entry = dict(title=TITLE_CP932, command=command, params=PARAMS, workDir=work_dir, day=7, hour=7, minute=59,
                     startMinimized=0, timeSignal=0)
        # Slot 0 holds the entry; every other slot is free and the settings
        # are the defaults.
        self.assertProfileEqual(added, harness.profile_bytes([entry]))

        view = program.view()
        self.assertEqual(view.lines_with_text(), [0])
        self.assertEqual(view.label_pattern_mismatches("01/30"), [], "the count label does not read 01/30")
        self.assertEqual(view.label_cells()[0], empty_label[0], "the count label's first digit is no longer 0")
        self.assertNotEqual(view.label_cells()[1], empty_label[1], "the count label's second digit is still 0")

        # ---- Edit: select the line, Alt+E, two steps left on the hour ----
        program.click_list_line(0)
        display.activate(main)
        display.key("alt+e")
        editor = Dialog(display, display.wait_window(EDIT_TITLE))
        display.activate(editor.window)
        self.assertEqual(editor.read_edit(*Regist.TITLE), TITLE)
        self.assertEqual(editor.read_edit(*Regist.PARAMS), PARAMS)
        editor.click(*Regist.HOUR_LEFT)
        editor.click(*Regist.HOUR_LEFT)
        editor.click(*Regist.OK)
        display.wait_gone(editor.window, what="the editor to close on OK")

        edited = self.program.wait_saved(added)
        self.assertProfileEqual(edited, harness.profile_bytes([dict(entry, hour=5)]))

        # ---- Delete: Alt+D asks, Alt+Y answers Yes ----
        program.click_list_line(0)
        display.activate(main)
        display.key("alt+d")
        question = display.wait_window(MAIN_TITLE, exclude=(main,))
        display.activate(question)
        display.key("alt+y")
        display.wait_gone(question, what="the question to close on Yes")

        deleted = self.program.wait_saved(edited)
        self.assertEqual(harness.slot_bytes(deleted, 0), bytes(harness.ENTRY.size))
        self.assertProfileEqual(deleted, harness.profile_bytes([]))

        view = program.view()
        self.assertEqual(view.lines_with_text(), [])
        self.assertEqual(view.label_cells(), empty_label, "the count label does not read 00/30 again")
        self.assertFalse(os.path.exists(os.path.join(self.scratch, "ran.log")), "the entry's program was started")


class AddEditDeleteUnderXfwm4(AddEditDelete):
    window_manager = "xfwm4"


if __name__ == "__main__":
    harness.main()

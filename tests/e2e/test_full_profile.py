# SPDX-License-Identifier: MIT

"""A profile file with entries of every kind and settings far from the
defaults: the main window shows it, the editor opens each entry as stored,
and saving after an edit changes exactly the edited bytes."""
import os

import harness
from harness import EDIT_TITLE, PATIENCE, Dialog, Regist, wait_for

LONGEST_TITLE = "表" * 23 + "X"  # 47 bytes; the second byte of 表 is 0x5C, the backslash


class FullProfile(harness.ProgramTest):

    def fixture(self):
        """The entries in the program's time order; every program entry's
        command exists, so that the editor accepts it on OK."""
        def job(name):
            return self.script(name, "exit 0\n")
        entries = [
            dict(title="毎日の点検", command=job("check.sh"), params="-v --all", workDir="/tmp/作業", day=7,
                 hour=0, minute=0, startMinimized=1),
            dict(title="日曜の整理", command=job("sunday.sh"), day=0, hour=0, minute=0),
            dict(title="月曜・朝礼", day=1, hour=6, minute=30, timeSignal=1),
            dict(title="朝", day=7, hour=7, minute=5, timeSignal=1),
            dict(title="火曜ミーティング", command=job("tuesday.sh"), params="\"a b\" c", workDir=self.scratch,
                 day=2, hour=8, minute=15),
            dict(title="水曜ﾊﾝｶｸｶﾅ", command=job("wednesday.sh"), day=3, hour=9, minute=0),
            dict(title="木曜 昼休み", day=4, hour=12, minute=0, timeSignal=1),
            dict(title="木曜 昼休み2", day=4, hour=12, minute=0, timeSignal=1),
            dict(title="金曜&レポート", command=job("friday.sh"), day=5, hour=13, minute=45),
            # A former program entry: its program stays stored behind the time signal.
            dict(title="土曜の夕方", command=job("saturday.sh"), params="kept", day=6, hour=18, minute=0,
                 startMinimized=1, timeSignal=1),
            dict(title="一日の終わり", command=job("night.sh"), day=7, hour=23, minute=59),
            dict(title="土曜の最後", command=job("last.sh"), day=6, hour=23, minute=59),
            dict(title=LONGEST_TITLE, command=job("longest.sh"), day=6, hour=23, minute=59),
        ]
        settings = harness.settings_bytes(
            watchInterval=17, signalPosition=3, autoErase=0, eraseSeconds=7, signalTextColor=0x0000FFFF,
            signalBackColor=0x00402000, customColors=[0x00102030 + 0x00010101 * i for i in range(16)])
        return entries, settings

    def open_editor(self, line):
        """Double-clicks a line of the list; the editor opens in edit mode."""
        self.program.click_list_line(line, repeat=2)
        editor = Dialog(self.display, self.display.wait_window(EDIT_TITLE))
        self.display.activate(editor.window)
        return editor

    def close_editor(self, editor):
        editor.click(*Regist.OK)
        self.display.wait_gone(editor.window, what="the editor to close on OK")

    def wait_saved(self, previous):
        profile = self.program.profile
        def saved():
            if os.stat(profile).st_mtime_ns == previous:
                return None
            data = self.program.read_profile()
            return data if len(data) == harness.PROFILE_SIZE else None
        return wait_for(saved, PATIENCE, "the profile file to be saved")

    def test_shows_every_kind_of_entry_and_saves_only_what_changed(self):
        program, display = self.program, self.display
        entries, settings = self.fixture()
        original = harness.profile_bytes(entries, settings)
        program.write_profile(original)
        program.start()
        main = program.wait_main_window()

        view = program.view()
        self.assertEqual(view.lines_with_text(), list(range(view.VISIBLE_LINES)), "the list does not show a full page")
        self.assertEqual(view.label_pattern_mismatches("13/30"), [], "the count label does not read 13/30")

        # Line 4 is the Tuesday program entry: the editor shows its texts;
        # starting it minimized is the one change.
        editor = self.open_editor(4)
        tuesday = entries[4]
        for field, name in ((Regist.TITLE, "title"), (Regist.COMMAND, "command"), (Regist.PARAMS, "params"),
                            (Regist.WORKDIR, "workDir")):
            self.assertEqual(editor.read_edit(*field), tuesday[name], "the editor's %s" % name)
        editor.click(*Regist.MINIMIZED)
        stamp = os.stat(program.profile).st_mtime_ns
        self.close_editor(editor)
        saved = self.wait_saved(stamp)
        entries[4] = dict(tuesday, startMinimized=1)
        self.assertProfileEqual(saved, harness.profile_bytes(entries, settings))

        # Line 3 is a time-signal entry: OK without a change saves the same bytes.
        editor = self.open_editor(3)
        self.assertEqual(editor.read_edit(*Regist.TITLE), "朝")
        stamp = os.stat(program.profile).st_mtime_ns
        self.close_editor(editor)
        self.assertProfileEqual(self.wait_saved(stamp), saved)

        # The last entry, below the visible page: End selects it, Alt+E edits it.
        program.click_list_line(0)
        display.key("End")
        display.key("alt+e")
        editor = Dialog(display, display.wait_window(EDIT_TITLE))
        display.activate(editor.window)
        self.assertEqual(editor.read_edit(*Regist.TITLE), LONGEST_TITLE)
        stamp = os.stat(program.profile).st_mtime_ns
        self.close_editor(editor)
        self.assertProfileEqual(self.wait_saved(stamp), saved)
        self.assertEqual(display.windows(harness.MAIN_TITLE), [main])


class FullProfileUnderXfwm4(FullProfile):
    window_manager = "xfwm4"


if __name__ == "__main__":
    harness.main()

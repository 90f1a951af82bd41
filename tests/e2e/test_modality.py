# SPDX-License-Identifier: MIT

"""While a modal dialog runs, its main window takes no input of any kind:
activated by a click on its title bar, it ignores the mnemonics, the menu
keys, clicks on its buttons and menu, and files dropped on it; nothing opens
and nothing changes.  An editor that could be nested in another moved the
outer editor's slot, and OK then saved its entry twice."""
import os

import harness
from harness import ADD_TITLE, EDIT_TITLE, PATIENCE, Config, Dialog, Regist, wait_for

INTERVAL_TITLE = "監視間隔の設定"
SOURCE_TITLE = "e2e drag source"
# How long a way in has to show an effect before it is taken to have none.
SETTLE = 0.5

# Keys pressed in the main window, and points clicked in it (pixels in the
# window's own area, menu bar included): its four buttons and its File menu.
KEYS = ("alt+a", "alt+e", "alt+d", "alt+s", "alt+f", "alt+h", "F10", "Return")
BUTTONS = {"Add": (165, 27), "Edit": (165, 45), "Delete": (165, 63), "Watch": (165, 87)}
CLICKS = [("the %s button" % name, (2 * x, harness.MENU_BAR_HEIGHT + 2 * y)) for name, (x, y) in BUTTONS.items()]
CLICKS.append(("the File menu", (20, harness.MENU_BAR_HEIGHT // 2)))


class Modality(harness.ProgramTest):

    def try_ways_in(self, main, dialog, keys=KEYS, drop=None):
        """Tries every way into the main window while dialog runs; returns
        what each opened (nothing, when all is well), having closed it."""
        display, program = self.display, self.program
        # The dialog opens over the main window; the user moves it aside to
        # reach the main window's controls.
        display.run("xdotool", "windowmove", str(dialog), str(harness.SCREEN_WIDTH - 420),
                    str(harness.SCREEN_HEIGHT - 330))
        wait_for(lambda: display.geometry(dialog)[0] > harness.SCREEN_WIDTH - 440, PATIENCE, "the dialog to move aside")
        shown = display.windows_of(program.process.pid)
        self.assertIn(dialog, shown)
        ways = [("key %s" % key, lambda key=key: display.key(key)) for key in keys]
        ways += [("a click on %s" % name, lambda at=at: display.click(main, *at)) for name, at in CLICKS]
        if drop is not None:
            ways.append(("a file dropped on the list", drop))
        opened = []
        for what, act in ways:
            display.click_title_bar(main)
            display.activate(main)
            act()
            harness.time.sleep(SETTLE)
            extra = display.windows_of(program.process.pid) - shown
            for window in extra:
                opened.append((what, display.run("xdotool", "getwindowname", str(window), check=False).strip()))
                self.close(window)
            if display.is_minimized(main):
                opened.append((what, "the main window minimized"))
                display.run("xdotool", "windowactivate", str(main), check=False)
        # The dialog still runs, with its main window behind it.
        self.assertTrue(display.is_viewable(dialog), "the dialog has gone")
        return opened

    def close(self, window):
        """Closes a dialog, or a menu (which cannot be activated), with Esc."""
        display = self.display
        display.run("xdotool", "windowactivate", "--sync", str(window), check=False, timeout=PATIENCE)
        display.key("Escape")
        display.wait_gone(window, what="what opened to close on Esc")

    def test_nothing_reaches_the_main_window_while_an_entry_is_edited(self):
        display, program = self.display, self.program
        command = self.script("job.sh", "exit 0\n")
        entry = dict(title="AAA", command=command, day=7, hour=7, minute=0)
        program.write_profile(harness.profile_bytes([entry]))
        program.start()
        main = program.wait_main_window()
        program.click_list_line(0)
        display.activate(main)
        display.key("alt+e")
        editor = Dialog(display, display.wait_window(EDIT_TITLE))

        drop = None
        if Config.drag_source is not None:
            dropped = self.script("dropped.sh", "exit 0\n")
            self.processes.start([Config.drag_source, "20", "20", dropped], program.environment(), "drag-source")
            source = display.wait_window(SOURCE_TITLE)
            x, y = harness.dlu(70, 56)
            drop = lambda: display.drag(source, main, (x, harness.MENU_BAR_HEIGHT + y))
        opened = self.try_ways_in(main, editor.window, drop=drop)

        # The editor goes on with its own entry: one hour step, then OK.
        display.activate(editor.window)
        editor.click(*Regist.HOUR_RIGHT)
        editor.click(*Regist.OK)
        display.wait_gone(editor.window, what="the editor to close on OK")
        saved = wait_for(lambda: program.read_profile() != harness.profile_bytes([entry]) and program.read_profile(),
                         PATIENCE, "the profile file to be saved")
        self.assertProfileEqual(saved, harness.profile_bytes([dict(entry, hour=8)]))
        self.assertEqual(opened, [])

    def test_nothing_reaches_the_main_window_while_a_setting_is_made(self):
        display, program = self.display, self.program
        program.start()
        main = program.wait_main_window()
        display.activate(main)
        for key in ("alt+f", "s", "t"):
            display.key(key)
        dialog = display.wait_window(INTERVAL_TITLE)
        self.assertEqual(self.try_ways_in(main, dialog), [])
        self.close(dialog)
        self.assertFalse(os.path.exists(program.profile), "a profile file was written")
        self.assertIsNone(program.process.poll(), "the program ended")


class ModalityUnderXfwm4(Modality):
    window_manager = "xfwm4"


if __name__ == "__main__":
    harness.main()

# SPDX-License-Identifier: MIT

"""The window manager's boxes: the main window offers minimize and close but
no maximize; every modal dialog offers close alone, and cannot be minimized
on its own (nor take its main window down with it); while a dialog runs its
main window cannot be minimized either."""
import harness
from harness import ADD_TITLE, MAIN_TITLE, PATIENCE, wait_for

# The Motif hints' bits (functions; decorations).
FUNC_ALL, FUNC_MINIMIZE, FUNC_MAXIMIZE, FUNC_CLOSE = 0x01, 0x08, 0x10, 0x20
DECOR_ALL, DECOR_MINIMIZE, DECOR_MAXIMIZE = 0x01, 0x20, 0x40
HINTS_FUNCTIONS, HINTS_DECORATIONS = 0x1, 0x2

# Each modal dialog of the main window: its title and the keys that open it.
DIALOGS = (
    (ADD_TITLE, ("alt+a",)),
    ("監視間隔の設定", ("alt+f", "s", "t")),
    ("時報の設定", ("alt+f", "s", "s")),
    ("バージョン情報", ("alt+h", "a")),
)


class Frames(harness.ProgramTest):

    # Whether the manager takes the boxes from the Motif hints; openbox
    # reads only whether there is a title and a border there, and offers
    # minimizing on every dialog.
    buttons_from_motif_hints = False

    def boxes(self, window):
        """(minimize, maximize, close) as the program asks for them in its Motif hints."""
        hints = self.display.motif_hints(window)
        self.assertIsNotNone(hints, "no Motif hints on %#x" % window)
        flags, functions, decorations = hints
        self.assertTrue(flags & HINTS_FUNCTIONS and flags & HINTS_DECORATIONS, "hints %r" % (hints,))
        self.assertFalse(functions & FUNC_ALL or decorations & DECOR_ALL, "hints %r ask for everything" % (hints,))
        minimize = bool(functions & FUNC_MINIMIZE), bool(decorations & DECOR_MINIMIZE)
        maximize = bool(functions & FUNC_MAXIMIZE), bool(decorations & DECOR_MAXIMIZE)
        self.assertEqual(minimize[0], minimize[1], "hints %r" % (hints,))
        self.assertEqual(maximize[0], maximize[1], "hints %r" % (hints,))
        return minimize[0], maximize[0], bool(functions & FUNC_CLOSE)

    def assertOffers(self, window, minimize, what):
        actions = self.display.allowed_actions(window)
        self.assertEqual(self.boxes(window), (minimize, False, True), what)
        self.assertIn("_NET_WM_ACTION_CLOSE", actions, what)
        self.assertNotIn("_NET_WM_ACTION_MAXIMIZE_HORZ", actions, what)
        self.assertNotIn("_NET_WM_ACTION_MAXIMIZE_VERT", actions, what)
        self.assertNotIn("_NET_WM_ACTION_RESIZE", actions, what)
        if minimize or self.buttons_from_motif_hints:
            self.assertEqual("_NET_WM_ACTION_MINIMIZE" in actions, minimize, what)

    def open_dialog(self, main, title, keys):
        display = self.display
        display.activate(main)
        for key in keys:
            display.key(key)
        return display.wait_window(title, exclude=(main,))

    def close_dialog(self, dialog):
        self.display.activate(dialog)
        self.display.key("Escape")
        self.display.wait_gone(dialog, what="the dialog to close on Esc")

    def test_main_window_and_dialogs_offer_the_boxes_of_their_styles(self):
        program = self.program
        program.start()
        main = program.wait_main_window()
        self.assertOffers(main, True, "the main window")
        for title, keys in DIALOGS:
            dialog = self.open_dialog(main, title, keys)
            self.assertOffers(dialog, False, title)
            self.close_dialog(dialog)

    def test_a_modal_dialog_cannot_be_minimized(self):
        display, program = self.display, self.program
        program.start()
        main = program.wait_main_window()
        # The dialog itself, and its main window, which is disabled while
        # the dialog runs and so takes no orders either.
        for (title, keys), target in ((DIALOGS[0], "dialog"), (DIALOGS[1], "dialog"), (DIALOGS[0], "main")):
            dialog = self.open_dialog(main, title, keys)
            # As the window manager's own action would: openbox then
            # minimizes the main window with its dialog, xfwm4 the one window.
            # The manager has done so once it has changed the window's
            # WM_STATE; the program may have it back at once.
            minimized = dialog if target == "dialog" else main
            display.x.watch_properties(minimized)
            display.run("xdotool", "windowminimize", str(minimized))
            wait_for(lambda: display.x.property_changes(minimized, "WM_STATE"), PATIENCE,
                     "the manager to minimize the %s" % target)

            def both_shown():
                return (display.is_viewable(dialog) and not display.is_minimized(dialog)
                        and display.is_viewable(main) and not display.is_minimized(main))
            wait_for(both_shown, PATIENCE, "%s and the main window to be shown again (%s minimized)" % (title, target))
            # The dialog still runs, and Esc ends it.
            self.close_dialog(dialog)
        self.assertEqual(display.windows(MAIN_TITLE), [main])
        self.assertIsNone(program.process.poll(), "the program ended")


class FramesUnderXfwm4(Frames):
    window_manager = "xfwm4"
    buttons_from_motif_hints = True


if __name__ == "__main__":
    harness.main()

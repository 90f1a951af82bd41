# SPDX-License-Identifier: MIT

"""A file dragged from another program onto the main window: the editor
opens in add mode with the file's path as its command, and OK stores it;
a path the profile cannot hold is refused with a message.  A file named on
the command line (a file manager's "Open with") means the same: the editor
opens with it, in the running instance when there is one."""
import os

import harness
from harness import ADD_TITLE, PATIENCE, Config, Dialog, Regist, wait_for

SOURCE_TITLE = "e2e drag source"


class Drop(harness.ProgramTest):

    def drag_outcome(self):
        """The action the drag source last reported, if any."""
        with open(os.path.join(self.output, "drag-source.log")) as log:
            actions = [line for line in log.read().split() if line in ("copy", "move", "link", "ignore")]
        return actions[-1] if actions else None

    def drop_on_started_program(self, name):
        """Starts the program and drops a script of the given name over the
        middle of its list; returns the main window and the drag source's process."""
        if Config.drag_source is None:
            self.skipTest("no drag source given")
        program, display = self.program, self.display
        dropped = self.script(name, "exit 0\n")
        program.start()
        main = program.wait_main_window()
        source_process = self.processes.start([Config.drag_source, "20", "20", dropped], program.environment(),
                                              "drag-source")
        source = display.wait_window(SOURCE_TITLE)
        x, y = harness.dlu(70, 56)
        display.drag(source, main, (x, harness.MENU_BAR_HEIGHT + y))
        return dropped, main, source_process

    def test_dropped_file_becomes_the_new_entrys_command(self):
        program, display = self.program, self.display
        dropped, _main, source_process = self.drop_on_started_program("dropped job.sh")

        editor = Dialog(display, display.wait_window(ADD_TITLE))
        display.activate(editor.window)
        self.assertEqual(editor.read_edit(*Regist.COMMAND), dropped)
        editor.click(Regist.TITLE[0] + 4, Regist.TITLE[1] + 6)
        display.type_text("ドロップ")
        editor.click(*Regist.OK)
        display.wait_gone(editor.window, what="the editor to close on OK")

        saved = wait_for(lambda: os.path.exists(program.profile) and program.read_profile(), PATIENCE,
                         "the profile file to be saved")
        self.assertProfileEqual(saved, harness.profile_bytes([dict(title="ドロップ", command=dropped)]))
        # The drag source hears that its file was taken.
        outcome = wait_for(lambda: self.drag_outcome(), PATIENCE, "the drag to end")
        self.assertIn(outcome, ("copy", "move", "link"))
        self.assertIsNone(source_process.poll())

    def test_a_path_the_profile_cannot_hold_is_refused_with_a_message(self):
        program, display = self.program, self.display
        _dropped, main, _source_process = self.drop_on_started_program("café.sh")

        # The drop is refused: once the drag is over, a message in the
        # program's name says why, and no editor opens.
        wait_for(lambda: self.drag_outcome(), PATIENCE, "the drag to end")
        message = display.wait_window(harness.MAIN_TITLE, exclude=(main,))
        display.activate(message)
        display.key("Return")
        display.wait_gone(message, what="the message to close on Enter")
        self.assertEqual(display.windows(ADD_TITLE), [])
        if os.path.exists(program.profile):
            self.assertProfileEqual(program.read_profile(), harness.profile_bytes([]))


class HandedFiles(harness.ProgramTest):

    def editor_command(self):
        """The command of the editor that opens, which the test then cancels."""
        display = self.display
        editor = Dialog(display, display.wait_window(ADD_TITLE))
        display.activate(editor.window)
        command = editor.read_edit(*Regist.COMMAND)
        editor.click(*Regist.CANCEL)
        display.wait_gone(editor.window, what="the editor to close on Cancel")
        return command

    def test_a_file_named_at_the_start_opens_the_editor_with_it(self):
        program = self.program
        job = os.path.join(program.folder, "job.sh")
        with open(job, "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        os.chmod(job, 0o755)
        # Named relative to the folder it is started in, as a shell passes it.
        program.start(options=["./job.sh"])
        program.wait_main_window()
        self.assertEqual(self.editor_command(), job)

    def test_a_file_handed_to_a_later_start_goes_to_the_running_instance(self):
        program, display = self.program, self.display
        first = program.start(name="first")
        main = program.wait_main_window()
        job = self.script("later job.sh", "exit 0\n")
        later = program.start(name="later", options=[job])
        self.assertEqual(program.wait_exit(process=later), 0)
        self.assertEqual(self.editor_command(), job)
        self.assertEqual(display.windows(harness.MAIN_TITLE), [main])
        self.assertIsNone(first.poll(), "the first instance ended")


class DropUnderXfwm4(Drop):
    window_manager = "xfwm4"


if __name__ == "__main__":
    harness.main()

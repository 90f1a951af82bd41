"""A second start of the program while it runs: the second instance ends at
once with exit code 0 and brings the first one's main window to the front;
there is still only one main window."""
import harness
from harness import MAIN_TITLE, PATIENCE, wait_for

OTHER_TITLE = "e2e other window"


class SecondInstance(harness.ProgramTest):

    def test_second_start_activates_the_first_and_ends(self):
        program, display = self.program, self.display
        first = program.start(name="first")
        main = program.wait_main_window()

        # Another program's window takes the front.
        self.processes.start(["xmessage", "-title", OTHER_TITLE, "-geometry", "+10+10", "another program"],
                             display.env, "xmessage")
        other = display.wait_window(OTHER_TITLE)
        display.activate(other)

        second = program.start(name="second")
        self.assertEqual(program.wait_exit(process=second), 0)
        wait_for(lambda: display.active_window() == main, PATIENCE, "the first instance's main window to become active")
        self.assertEqual(display.windows(MAIN_TITLE), [main])
        self.assertIsNone(first.poll(), "the first instance ended")


if __name__ == "__main__":
    harness.main()

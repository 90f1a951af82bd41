# SPDX-License-Identifier: MIT
"""A save on a disk that takes its time: while a flush is held, the main
window answers the window manager's pings and repaints what was covered,
and takes no input; once the flush ends, the save ends as it would have
ended at once, a failed flush with the retry box, and nothing is lost."""
import os
import unittest

import harness
import slow_disk
from harness import ABOUT_TITLE, ADD_TITLE, MAIN_TITLE, PATIENCE, wait_for

KEPT = dict(title="朝", day=7, hour=7, minute=0)
DELETED = dict(title="夜", day=7, hour=22, minute=30)


class SlowDisk(harness.ProgramTest):

    def setUp(self):
        super().setUp()
        library = slow_disk.helper("e2e_fsync_hold.so")
        if library is None or slow_disk.helper("e2e_wm_ping") is None:
            self.skipTest("the slow-disk helpers are not built")
        self.flushes = slow_disk.HeldFlushes(self.scratch, self.program.folder)
        self.addCleanup(self.flushes.close)
        self.program.write_profile(harness.profile_bytes([KEPT, DELETED]))
        self.program.start(env=self.flushes.environment(library))
        self.main = self.program.wait_main_window()

    def delete_second_entry(self):
        """Deletes the evening entry through the list and the question box;
        the save that follows starts with its first flush held."""
        display = self.display
        self.program.click_list_line(1)
        display.activate(self.main)
        display.key("alt+d")
        question = display.wait_window(MAIN_TITLE, exclude=(self.main,))
        display.activate(question)
        display.key("alt+y")
        kind, path = self.flushes.next()
        self.assertEqual(kind, "file", "the save's first flush is not its new file's")
        return path

    def assertAnswering(self, when):
        self.assertTrue(slow_disk.answers_ping(self.display, self.main),
                        "the main window does not answer the window manager's ping %s" % when)

    def main_area(self):
        x, y, width, height = self.display.geometry(self.main)
        return self.display.picture().region(x, y, width, height)

    def assertRepaints(self):
        """Covers the main window with another and takes it away: the
        window paints the uncovered part again as it was."""
        display = self.display
        before = self.main_area()
        x, y, width, height = display.geometry(self.main)
        cover = self.processes.start(["xmessage", "-geometry", "%dx%d+%d+%d" % (width, height, x, y), "-center",
                                      "cover"], display.env, "cover")
        wait_for(lambda: self.main_area() != before, PATIENCE, "the cover to hide the main window")
        self.processes.end(cover)
        wait_for(lambda: self.main_area() == before, PATIENCE, "the main window to paint itself again")

    def assertNothingLeftToRun(self):
        """After the save, the program's next input is its next: a key
        pressed while the flush was held (Alt+A, the editor) was refused,
        so the menu's About opens now and no editor before it."""
        display = self.display
        display.activate(self.main)
        display.key("alt+h", "a")
        shown = wait_for(lambda: display.windows(ADD_TITLE) or display.windows(ABOUT_TITLE), PATIENCE,
                         "the About box (or an editor) to open")
        self.assertEqual(display.windows(ADD_TITLE), [], "a key pressed during the save was acted on after it")
        display.activate(shown[0])
        display.key("Escape")
        display.wait_gone(shown[0])

    def wait_profile(self, expected):
        wait_for(lambda: self.program.read_profile() == expected, PATIENCE, "the profile to hold the save")

    def test_a_held_flush_leaves_the_window_answering_but_refusing_input(self):
        display, flushes = self.display, self.flushes
        before = self.program.read_profile()
        pending = self.delete_second_entry()

        self.assertAnswering("while the new file's flush is held")
        self.assertRepaints()
        display.activate(self.main)
        display.key("alt+a")
        # The ping is answered after the key has been taken from the queue.
        self.assertAnswering("after a key was pressed during the flush")
        self.assertEqual(display.windows(ADD_TITLE), [], "a key was acted on during the save")
        self.assertEqual(self.program.read_profile(), before, "the profile changed before its flush ended")

        flushes.release()
        kind, _folder = flushes.next()
        self.assertEqual(kind, "folder", "the save's second flush is not its folder's")
        self.assertAnswering("while the folder's flush is held")
        flushes.release()

        self.wait_profile(harness.profile_bytes([KEPT]))
        self.assertFalse(os.path.exists(pending), "the new file is still there beside the profile")
        self.assertNothingLeftToRun()
        self.assertIsNone(self.program.process.poll(), "the program ended")

    def test_a_failed_flush_offers_a_retry_that_saves(self):
        display, flushes = self.display, self.flushes
        before = self.program.read_profile()
        pending = self.delete_second_entry()
        self.assertAnswering("while the flush that will fail is held")
        flushes.fail()

        box = wait_for(lambda: sorted(display.windows_of(self.program.process.pid) - {self.main}), PATIENCE,
                       "the box that offers to try the save again")[0]
        self.assertEqual(self.program.read_profile(), before, "a failed save changed the profile")
        self.assertFalse(os.path.exists(pending), "the failed save left its new file behind")
        display.activate(box)
        display.key("alt+r")

        kind, retried = flushes.next()
        self.assertEqual(kind, "file", "the retry's first flush is not its new file's")
        self.assertAnswering("while the retry's flush is held")
        flushes.release()
        self.assertEqual(flushes.next()[0], "folder")
        flushes.release()
        self.wait_profile(harness.profile_bytes([KEPT]))
        self.assertFalse(os.path.exists(retried), "the retry's new file is still there beside the profile")
        self.assertNothingLeftToRun()


if __name__ == "__main__":
    harness.main()

# SPDX-License-Identifier: MIT

"""One instance per profile file.  A second start of the program while it
runs ends at once with exit code 0 and brings the first one's main window to
the front; there is still only one main window.  That holds however the
display is spelt, while a copy of the program in another folder (another
profile) runs beside it.  A peer that connects to the running instance's
socket (named in the lock beside the profile) and says nothing does not stop
its watch."""
import os
import socket
import time

import harness
from harness import MAIN_TITLE, PATIENCE, wait_for

OTHER_TITLE = "e2e other window"

# The clock starts eight seconds before the entry's minute, time enough to
# start watching and to let the first silent peer in before it.
FAKE_START = "2026-12-16 07:29:52"
SECONDS_TO_THE_MINUTE = 8


class SecondInstance(harness.ProgramTest):

    def start_on(self, display_name, name):
        """Starts the program with the display named as given."""
        program = self.program
        env = dict(program.environment(), DISPLAY=display_name)
        return self.processes.start([program.path], env, name, cwd=program.folder)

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
        display.wait_focus(main, "the input focus on the first instance's main window")
        self.assertEqual(display.windows(MAIN_TITLE), [main])
        self.assertIsNone(first.poll(), "the first instance ended")

    def test_every_spelling_of_the_display_meets_the_one_instance(self):
        program, display = self.program, self.display
        n = display.number
        first = self.start_on(":%d" % n, "first")
        main = program.wait_main_window()
        for spelling in (":%d.0" % n, "unix:%d" % n, "unix:%d.0" % n):
            with self.subTest(display=spelling):
                later = self.start_on(spelling, "later")
                self.assertEqual(program.wait_exit(process=later), 0, "a start on %s did not end" % spelling)
        self.assertEqual(display.windows(MAIN_TITLE), [main])
        self.assertIsNone(first.poll(), "the first instance ended")

    def test_copies_in_two_folders_run_side_by_side(self):
        display = self.display
        other = harness.Program(display, self.processes, self.folder("other app"), self.program.runtime)
        first = self.program.start(name="first")
        self.program.wait_main_window()
        second = other.start(name="second")
        wait_for(lambda: len(display.windows(MAIN_TITLE)) == 2, PATIENCE, "both copies' main windows")
        self.assertIsNone(first.poll(), "the first copy ended")
        self.assertIsNone(second.poll(), "the copy in the other folder ended")

    def test_a_silent_peer_does_not_stop_the_watch(self):
        program, display = self.program, self.display
        log = os.path.join(self.scratch, "fired.log")
        entries = [dict(title="記録", command=self.recorder("record.sh", log), day=7, hour=7, minute=30)]
        program.write_profile(harness.profile_bytes(entries, harness.settings_bytes(watchInterval=1)))
        program.start(fake_time=FAKE_START)
        main = program.wait_main_window()
        with open(program.profile + ".lock") as lock:
            name = lock.read().strip()
        self.assertRegex(name, r"\A[0-9a-f]{32}\Z", "the instance does not listen")
        address = "\0dawncall-" + name

        # From now on there is always a fresh peer that connects and says
        # nothing (or half of something), however long the program keeps one.
        peers = []
        self.addCleanup(lambda: [peer.close() for peer in peers])

        def another_peer():
            peer = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            peer.setblocking(False)
            try:
                peer.connect(address)
            except BlockingIOError:
                # The instance's queue is full: it takes no one in.
                peer.close()
                return
            if len(peers) % 2:
                peer.sendall(b"activ")
            peers.append(peer)

        def fired():
            another_peer()
            time.sleep(0.2)
            return os.path.exists(log)

        program.press_watch()
        wait_for(lambda: display.is_minimized(main), PATIENCE, "the watch button to minimize the window")
        another_peer()
        self.assertLess(program.fake_seconds(), SECONDS_TO_THE_MINUTE, "the entry's minute came before the peer")
        wait_for(fired, SECONDS_TO_THE_MINUTE + PATIENCE, "the entry's program to run")
        self.assertLess(program.fake_seconds(), SECONDS_TO_THE_MINUTE + 60, "the entry's minute is over")


class SecondInstanceUnderXfwm4(SecondInstance):
    window_manager = "xfwm4"


if __name__ == "__main__":
    harness.main()

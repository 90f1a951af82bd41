# SPDX-License-Identifier: MIT

"""A profile that is there but cannot be read: a FIFO, a folder, symbolic
links that loop.  The program neither hangs nor starts with an empty table:
it names the file in a message box captioned with its title, ends with exit
code 0 once the message is closed, and leaves what is in the file's place as
it was; the next start finds the same and says so again."""
import os
import shutil
import stat

import harness
from harness import MAIN_TITLE


def make_fifo(program):
    os.mkfifo(program.profile, 0o600)


def make_folder(program):
    os.mkdir(program.profile)
    with open(os.path.join(program.profile, "keep"), "w") as f:
        f.write("the user's")


def make_loop(program):
    os.symlink("dawncall.PFB.loop", program.profile)
    os.symlink("dawncall.PFB", program.profile + ".loop")


# What stands in the profile's place, each a case.
UNREADABLE = {
    "a FIFO": make_fifo,
    "a folder": make_folder,
    "links that loop": make_loop,
}


def place(path):
    """What path is, without following it: its kind and its link text."""
    st = os.lstat(path)
    return stat.S_IFMT(st.st_mode), os.readlink(path) if stat.S_ISLNK(st.st_mode) else None


class UnreadableProfile(harness.ProgramTest):

    def test_unreadable_profile_is_reported_and_left_alone(self):
        program, display = self.program, self.display
        for case, make in UNREADABLE.items():
            for leftover in (program.profile, program.profile + ".loop"):
                if os.path.isdir(leftover) and not os.path.islink(leftover):
                    shutil.rmtree(leftover)
                elif os.path.lexists(leftover):
                    os.remove(leftover)
            make(program)
            before = place(program.profile)
            # The lock of the rule of one instance is made by every start.
            names = sorted(set(os.listdir(program.folder)) | {"dawncall.PFB.lock"})
            for run in (1, 2):
                program.start(name="dawncall-%s-%d" % (case.replace(" ", "-"), run))
                report = display.wait_window(MAIN_TITLE)
                display.activate(report)
                display.key("Return")
                self.assertEqual(program.wait_exit(), 0, case)
                self.assertEqual(place(program.profile), before, "%s: the profile's place was changed" % case)
                self.assertEqual(sorted(os.listdir(program.folder)), names, "%s: a file was written" % case)
                self.assertEqual(display.windows(MAIN_TITLE), [], "%s: a window is left" % case)


if __name__ == "__main__":
    harness.main()

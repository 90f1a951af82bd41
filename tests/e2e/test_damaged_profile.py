# SPDX-License-Identifier: MIT

"""A damaged profile file: the program says so in a message box with the
system's default caption, leaves the file as it was, and ends with exit code 0
once the message is closed."""
import os

import harness
from harness import DEFAULT_CAPTION

# Damaged files, each a case: what the program must refuse.
DAMAGED = {
    # The magic's terminating byte is not 0; the rest is a valid file.
    "magic without its 0 byte": b"PROFILE\x01" + harness.profile_bytes()[8:],
    # A text file that happens to lie where the profile file belongs.
    "text file": "これは設定ファイルではありません\n".encode("cp932"),
}


class DamagedProfile(harness.ProgramTest):

    def test_damaged_file_is_reported_and_left_alone(self):
        program, display = self.program, self.display
        for case, content in DAMAGED.items():
            program.write_profile(content)
            before = os.stat(program.profile)
            program.start(name="dawncall-" + case.replace(" ", "-"))
            report = display.wait_window(DEFAULT_CAPTION)
            display.activate(report)
            display.key("Return")
            self.assertEqual(program.wait_exit(), 0, case)
            after = os.stat(program.profile)
            self.assertEqual(program.read_profile(), content, "%s: the file was changed" % case)
            self.assertEqual((after.st_ino, after.st_mtime_ns), (before.st_ino, before.st_mtime_ns),
                             "%s: the file was written" % case)
            self.assertEqual(display.windows(harness.MAIN_TITLE), [], "%s: a main window is left" % case)

class DamagedProfileUnderXfwm4(DamagedProfile):
    window_manager = "xfwm4"


if __name__ == "__main__":
    harness.main()

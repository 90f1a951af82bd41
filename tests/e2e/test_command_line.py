# SPDX-License-Identifier: MIT

"""The command line: -iconic starts the program minimized and so watching
from the first minute, without a click; --help and --version answer and end;
any other option, an empty argument, and a display that is missing or does
not answer, end the program with a one-line message instead of a core
dump.  A file is no option: the program starts with it."""
import os
import re
import subprocess
import tempfile
import unittest

import harness
from harness import Config, MAIN_TITLE, PATIENCE, wait_for

# 16 December 2026 is a Wednesday; the program starts in the minute before
# the entry's, with some watch passes to run before it.
FAKE_START = "2026-12-16 07:29:45"


def free_display():
    """A display name no X server listens on."""
    for number in range(250, 400):
        if not os.path.exists("/tmp/.X11-unix/X%d" % number) and not os.path.exists("/tmp/.X%d-lock" % number):
            return ":%d" % number
    raise AssertionError("no free display number")


def read(path):
    if not os.path.exists(path):
        return ""
    with open(path) as f:
        return f.read()


class Answers(unittest.TestCase):
    """Runs without an X server: where there is none is the point."""

    def run_program(self, options, display):
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("QT_", "WAYLAND")) and key != "DISPLAY"}
        if display is not None:
            env["DISPLAY"] = display
        with tempfile.TemporaryDirectory() as home:
            env["HOME"] = home
            try:
                done = subprocess.run([Config.program, *options], env=env, cwd=home, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, timeout=PATIENCE)
            except subprocess.TimeoutExpired:
                self.fail("dawncall %s did not end" % " ".join(options))
        return done.returncode, done.stdout.decode(errors="replace"), done.stderr.decode(errors="replace")

    def test_options_and_missing_displays(self):
        nowhere = free_display()
        # options, DISPLAY, exit code, what stdout matches, what the one line on stderr matches
        cases = [
            (["--help"], None, 0, r"\AUsage: dawncall \[-iconic\] \[FILE\.\.\.\]\n(.*\n)*.*-iconic.*\n(.*\n)*.*--version",
             None),
            (["--version"], None, 0, r"\Adawncall 1\.10\n\Z", None),
            (["-iconic", "--version"], None, 0, r"\Adawncall 1\.10\n\Z", None),
            (["--colour"], None, 2, r"\A\Z", r"unknown option '--colour'"),
            (["-display", ":0"], None, 2, r"\A\Z", r"unknown option '-display'"),
            ([""], None, 2, r"\A\Z", r"an empty argument names no file"),
            (["job.sh"], None, 1, r"\A\Z", r"no X display.*DISPLAY is not set"),
            (["--", "-job.sh"], None, 1, r"\A\Z", r"no X display.*DISPLAY is not set"),
            ([], None, 1, r"\A\Z", r"no X display.*DISPLAY is not set"),
            ([], "", 1, r"\A\Z", r"no X display.*DISPLAY is not set"),
            (["-iconic"], nowhere, 1, r"\A\Z", r"cannot open the X display '%s'" % re.escape(nowhere)),
        ]
        for options, display, code, out, err in cases:
            with self.subTest(options=options, display=display):
                returncode, stdout, stderr = self.run_program(options, display)
                self.assertEqual(returncode, code, "exit code; stderr: %r" % stderr)
                self.assertRegex(stdout, out)
                if err is None:
                    self.assertEqual(stderr, "")
                else:
                    self.assertRegex(stderr, r"\Adawncall: [^\n]*%s[^\n]*\n\Z" % err)


class Iconic(harness.ProgramTest):

    def test_iconic_start_watches_from_the_first_minute(self):
        program, display = self.program, self.display
        log = os.path.join(self.scratch, "ran.log")
        entry = dict(title="朝", command=self.recorder("morning.sh", log), day=3, hour=7, minute=30)
        program.write_profile(harness.profile_bytes([entry], harness.settings_bytes(watchInterval=1)))
        program.start(fake_time=FAKE_START, options=["-iconic"])

        window = wait_for(lambda: display.windows(MAIN_TITLE, visible=False), PATIENCE, "the main window")[0]
        wait_for(lambda: display.is_minimized(window), PATIENCE, "the main window to be iconic")
        self.assertFalse(os.path.exists(log), "the program ran before its minute")
        ran = wait_for(lambda: read(log), 60, "the entry to fire")
        self.assertEqual(ran.count("\n"), 1, ran)
        self.assertTrue(display.is_minimized(window), "the window did not stay iconic")



class IconicUnderXfwm4(Iconic):
    """xfwm4 reads the hint of a window that is to start iconic in its own way."""
    window_manager = "xfwm4"


if __name__ == "__main__":
    harness.main()

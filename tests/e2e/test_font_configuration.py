# SPDX-License-Identifier: MIT

"""The desktop's font configuration at a start.  The first instance reads it
once, on a thread of its own while the rest of the start goes on, and shows
its window in the system font; a later start, which only hands over to the
first, reads none of it."""
import os
import re
import shutil

import harness
from harness import MAIN_TITLE

# Where fontconfig's configuration starts, unless the environment names
# another file; the files it takes in are the system's and the user's, in
# folders named after fontconfig.
CONFIG_FILE = os.environ.get("FONTCONFIG_FILE") or "/etc/fonts/fonts.conf"
CONFIG_PART = re.compile(r"/(fonts|fontconfig)/(.*/)?[^/]*\.conf$")

# "1234 openat(AT_FDCWD, "/etc/fonts/fonts.conf", O_RDONLY|O_CLOEXEC) = 5",
# or the same line cut by strace where another thread's call came between.
OPEN = re.compile(r'^(\d+) +openat\(AT_FDCWD, "([^"]*)"')
EXEC = re.compile(r'^(\d+) +execve\(')


class Trace:
    """The files a traced start asked to open, by thread."""

    def __init__(self, path):
        self.leader = None
        self.opens = []
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                started = EXEC.match(line)
                if started and self.leader is None:
                    self.leader = int(started.group(1))
                opened = OPEN.match(line)
                if opened:
                    self.opens.append((int(opened.group(1)), opened.group(2)))

    def of_configuration(self):
        return [(thread, path) for thread, path in self.opens if path == CONFIG_FILE or CONFIG_PART.search(path)]


class FontConfiguration(harness.ProgramTest):

    def setUp(self):
        super().setUp()
        if shutil.which("strace") is None:
            self.fail("strace is needed (scripts/setup.sh test installs it)")

    def start_traced(self, name):
        program = self.program
        trace = os.path.join(self.output, name + ".strace")
        argv = ["strace", "-f", "-qq", "-e", "trace=execve,openat", "-o", trace, program.path]
        process = self.processes.start(argv, program.environment(), name, cwd=program.folder)
        return process, trace

    def test_the_configuration_is_read_once_beside_the_start(self):
        program, display = self.program, self.display
        first, first_trace = self.start_traced("first")
        program.process = first
        main = program.wait_main_window()
        self.assertEqual(program.view().label_pattern_mismatches("00/30"), [],
                         "the count label does not read 00/30 in the system font")

        trace = Trace(first_trace)
        self.assertIsNotNone(trace.leader, "the trace names no process")
        configuration = trace.of_configuration()
        readers = [thread for thread, path in configuration if path == CONFIG_FILE]
        self.assertEqual(len(readers), 1, "%s was read by the threads %r (the GUI thread is %d)"
                         % (CONFIG_FILE, readers, trace.leader))
        on_the_gui_thread = [path for thread, path in configuration if thread == trace.leader]
        self.assertEqual(on_the_gui_thread[:3], [], "the GUI thread read the font configuration")

        second, second_trace = self.start_traced("second")
        self.assertEqual(program.wait_exit(process=second), 0)
        later = Trace(second_trace)
        self.assertIsNotNone(later.leader, "the second start's trace names no process")
        self.assertEqual(later.of_configuration(), [], "the second start read the font configuration")
        self.assertEqual(display.windows(MAIN_TITLE), [main])
        self.assertIsNone(first.poll(), "the first instance ended")


if __name__ == "__main__":
    harness.main()

# SPDX-License-Identifier: MIT

"""A command written as a bare name: the editor accepts one that is found
along the program's PATH, stores it as typed, and the watch starts it when
it is due, with the user's environment and none of the program's own; a
name found nowhere gets the missing-file message.  A start that fails is
told in one line on standard error."""
import os

import harness
from harness import ADD_TITLE, MAIN_TITLE, PATIENCE, Dialog, Regist, wait_for

# 16 December 2026 is a Wednesday.  The entry is made for 07:59.
FAKE_START = "2026-12-16 07:58:25"
SECONDS_TO_THE_MINUTE = 35
JOB = "e2e-bare-job"
NOWHERE = "e2e-found-nowhere"
USER_MARK = "夜明けの印"


class BareNames(harness.ProgramTest):

    def lines(self, path):
        if not os.path.exists(path):
            return []
        with open(path) as f:
            return f.read().splitlines()

    def wait_stored(self, title):
        """The stored fields of the entry with this title, once a save has
        written it whole.  The profile holds the scenario's first entry from
        the start, so a profile of the full size alone says nothing of the
        save that OK begins."""
        program = self.program
        wanted = title.encode("cp932")

        def stored():
            if not os.path.exists(program.profile):
                return None
            data = program.read_profile()
            if len(data) != harness.PROFILE_SIZE:
                return None
            return next((fields for fields in (harness.slot_fields(data, slot) for slot in range(2))
                         if fields["title"].rstrip(b"\0") == wanted), None)
        return wait_for(stored, PATIENCE, "the profile file to be saved with the new entry")

    def test_bare_name_on_path_is_accepted_and_started_when_due(self):
        program, display = self.program, self.display
        ran = os.path.join(self.scratch, "ran.log")
        environ = os.path.join(self.scratch, "environ")
        # The job, in a folder of the user's PATH; it keeps its environment,
        # then says that it ran.
        self.script(JOB, 'cat /proc/$$/environ > "%s"\nprintf "ran in %%s\\n" "$(pwd)" >> "%s"\n' % (environ, ran))
        bin_folder = os.path.dirname(self.script("unused", "exit 0\n"))
        user_env = {"PATH": bin_folder + ":" + os.environ.get("PATH", "/usr/bin:/bin"), "E2E_USER_MARK": USER_MARK}
        # An entry of the same minute whose start folder is gone: it fails
        # without a word to the user, but with a line in the session log.
        gone = os.path.join(self.scratch, "gone")
        program.write_profile(harness.profile_bytes(
            [dict(title="消えた場所", command=JOB, workDir=gone, day=7, hour=7, minute=59)],
            harness.settings_bytes(watchInterval=1)))
        program.start(fake_time=FAKE_START, env=user_env)
        main = program.wait_main_window()

        display.activate(main)
        display.key("alt+a")
        editor = Dialog(display, display.wait_window(ADD_TITLE))
        display.activate(editor.window)
        editor.click(Regist.TITLE[0] + 4, Regist.TITLE[1] + 6)
        display.type_text("素の名前")
        editor.click(Regist.COMMAND[0] + 4, Regist.COMMAND[1] + 6)
        display.type_text(NOWHERE)
        for _ in range(7):
            editor.click(*Regist.HOUR_RIGHT)
        editor.click(*Regist.MINUTE_LEFT)

        # A name found nowhere is a missing file.
        editor.click(*Regist.OK)
        report = display.wait_window(MAIN_TITLE, exclude=(main,))
        display.activate(report)
        display.key("Return")
        display.wait_gone(report, what="the missing-file message to close on Enter")
        self.assertTrue(display.is_viewable(editor.window), "the editor closed on a missing program")

        # One found along PATH is taken, as typed.
        display.activate(editor.window)
        editor.click(Regist.COMMAND[0] + 4, Regist.COMMAND[1] + 6)
        display.type_text(JOB)
        editor.click(*Regist.OK)
        display.wait_gone(editor.window, what="the editor to close on OK")
        mine = self.wait_stored("素の名前")
        self.assertEqual(mine["command"].rstrip(b"\0"), JOB.encode())
        self.assertEqual((mine["hour"], mine["minute"]), (7, 59))

        display.activate(main)
        program.press_watch()
        wait_for(lambda: display.is_minimized(main), PATIENCE, "the watch button to minimize the window")
        self.assertLess(program.fake_seconds(), SECONDS_TO_THE_MINUTE, "the editor took the clock into the entry's minute")
        self.assertEqual(self.lines(ran), [], "the job ran before its minute")
        started = wait_for(lambda: self.lines(ran), PATIENCE + SECONDS_TO_THE_MINUTE, "the job to start in its minute")
        self.assertEqual(started, ["ran in " + program.folder])
        self.assertGreaterEqual(program.fake_seconds(), SECONDS_TO_THE_MINUTE, "the job ran before its minute")

        with open(environ, "rb") as f:
            variables = dict(v.split(b"=", 1) for v in f.read().split(b"\0") if v)
        self.assertEqual(variables.get(b"E2E_USER_MARK"), USER_MARK.encode())
        self.assertEqual(variables.get(b"PATH"), user_env["PATH"].encode())
        self.assertEqual(variables.get(b"QT_QPA_PLATFORM"), b"xcb")
        self.assertNotIn(b"QT_ENABLE_HIGHDPI_SCALING", variables)

        log = os.path.join(self.output, "dawncall.log")
        failures = wait_for(lambda: [line for line in self.lines(log) if "could not start" in line], PATIENCE,
                            "the failed start's line in the log")
        self.assertEqual(len(failures), 1, failures)
        self.assertIn('could not start "%s": the start directory "%s"' % (JOB, gone), failures[0])
        # Neither start put up a message.
        self.assertEqual([w for w in display.windows(MAIN_TITLE) if w != main], [])


class BareNamesUnderXfwm4(BareNames):
    window_manager = "xfwm4"


if __name__ == "__main__":
    harness.main()

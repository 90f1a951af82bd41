# SPDX-License-Identifier: MIT

"""Installed for every user: the program in a folder that its user may not
write, as /usr/bin is.  The default profile that an administrator put beside
it is read; the user's first save goes to their own ~/.local/share/dawncall/,
made for them alone, and the next start reads it from there; the file beside
the program stays as it was.

Run by root, the program runs as the user "nobody", for whom a folder of
root's is read-only; run by anyone else, its folder is made read-only by its
mode."""
import os
import pwd
import stat

import harness
from harness import ADD_TITLE, MAIN_TITLE, PATIENCE, Dialog, Regist, wait_for

DEFAULT = dict(title="the administrator's default", command="/bin/true", day=7, hour=6, minute=30)
MINE = "my own entry"


class InstalledForAll(harness.ProgramTest):

    def setUp(self):
        super().setUp()
        program = self.program
        program.write_profile(harness.profile_bytes([DEFAULT]))
        program.home = self.folder("user-home")
        if os.geteuid() == 0:
            nobody = pwd.getpwnam("nobody")
            program.user = (nobody.pw_uid, nobody.pw_gid)
            os.chmod(self.scratch, 0o755)
            for folder in (program.home, program.runtime):
                os.chown(folder, *program.user)
        else:
            os.chmod(program.folder, 0o555)
            self.addCleanup(os.chmod, program.folder, 0o755)
        self.store = os.path.join(program.home, ".local", "share", "dawncall")

    def titles_in(self, profile):
        return sorted(harness.slot_fields(profile, slot)["title"].rstrip(b"\0").decode("cp932")
                      for slot in range(harness.SLOTS) if harness.slot_fields(profile, slot)["title"][0])

    def exit_program(self):
        self.display.activate(self.program.main_window)
        self.display.key("alt+f")
        self.display.key("x")
        self.assertEqual(self.program.wait_exit(), 0)

    def test_default_beside_is_read_and_the_save_goes_to_the_users_folder(self):
        program, display = self.program, self.display
        beside = program.read_profile()
        program.start()
        main = program.wait_main_window()
        self.assertEqual(program.view().lines_with_text(), [0], "the default profile beside was not read")

        display.activate(main)
        display.key("alt+a")
        editor = Dialog(display, display.wait_window(ADD_TITLE))
        display.activate(editor.window)
        for field, text in ((Regist.TITLE, MINE), (Regist.COMMAND, "/bin/true")):
            editor.click(field[0] + 4, field[1] + 6)
            display.type_text(text)
        editor.click(*Regist.OK)
        display.wait_gone(editor.window, what="the editor to close on OK")

        saved = os.path.join(self.store, "dawncall.PFB")

        def written():
            if not os.path.exists(saved):
                return None
            with open(saved, "rb") as f:
                data = f.read()
            return data if len(data) == harness.PROFILE_SIZE else None
        profile = wait_for(written, PATIENCE, "the profile in the user's own folder")
        self.assertEqual(self.titles_in(profile), sorted([DEFAULT["title"], MINE]))
        self.assertEqual(program.read_profile(), beside, "the file beside the program was changed")
        folder = os.stat(self.store)
        self.assertEqual(stat.S_IMODE(folder.st_mode), 0o700)
        self.assertEqual(folder.st_uid, program.user[0] if program.user else os.geteuid())
        self.exit_program()

        # The next start reads the user's own profile.
        program.start(name="dawncall-again")
        program.wait_main_window()
        self.assertEqual(program.view().lines_with_text(), [0, 1])
        self.assertEqual(display.windows(MAIN_TITLE), [program.main_window])
        self.exit_program()


if __name__ == "__main__":
    harness.main()

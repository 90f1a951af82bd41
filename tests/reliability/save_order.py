#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The order in which a save reaches the disk, watched on the real system:
# the saver (a small program that saves through the program's own code) runs
# under strace, and the trace is read for what each call does to which file.
# A save must write the whole profile into a file of its own, flush that
# file, rename it over the profile, then flush the profile's folder; a folder
# made on the way must be flushed in its parent; a profile moved into the
# user's store must have its new folder flushed after the move.  Without
# this, a power cut soon after a save loses the schedule.
#
# Files are followed by what is done to them, not by the names of the calls:
# a descriptor is the file it was opened on (open, openat, openat2, creat,
# dup), a rename (rename, renameat, renameat2) moves a file's name, and a
# flush is fsync or fdatasync on any thread of the process, in the order
# strace saw them begin and end.  A path through an open folder's descriptor
# ("/proc/self/fd/N/name", as the user's store reaches its files) names the
# file in the folder that descriptor stood for at that moment.
#
#   save_order.py SAVER     runs every case with that saver executable
import os
import pwd
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

SAVER = None
PROFILE_BYTES = 13348

LINE = re.compile(r"^(\d+) +(.*)$")
CALL = re.compile(r"^(\w+)\((.*)$")
RESUMED = re.compile(r"^<\.\.\. (\w+) resumed>(.*)$")
RESULT = re.compile(r"\)\s+= (-?\d+)(?:<([^>]*)>)?")
FD_ARG = re.compile(r"^(-?\d+|AT_FDCWD)(?:<([^>]*)>)?$")
PROC_FD = re.compile(r"^/proc/(self|\d+)/fd/(\d+)(/.*)?$")


def split_args(text):
    """The top-level arguments of a call's text (up to its closing ')')."""
    args, depth, current, quoted, escaped = [], 0, "", False, False
    for ch in text:
        if quoted:
            current += ch
            if escaped:
                escaped = False
            elif ch == "\\":
                escaped = True
            elif ch == '"':
                quoted = False
            continue
        if ch == '"':
            quoted = True
            current += ch
        elif ch in "([{":
            depth += 1
            current += ch
        elif ch in ")]}":
            if depth == 0:
                break
            depth -= 1
            current += ch
        elif ch == "," and depth == 0:
            args.append(current.strip())
            current = ""
        else:
            current += ch
    if current.strip():
        args.append(current.strip())
    return args


def unquote(arg):
    text = arg.split('"', 1)[1].rsplit('"', 1)[0]
    return text.encode("latin-1").decode("unicode_escape").encode("latin-1").decode("utf-8", "replace")


class Call:
    """One system call as strace saw it: where it began and ended in the
    trace, its arguments and its result."""

    def __init__(self, tid, name, args, begin):
        self.tid, self.name, self.args, self.begin = tid, name, args, begin
        self.end, self.result, self.result_path = None, None, None

    def finish(self, index, rest):
        self.end = index
        m = RESULT.search(rest)
        if m:
            self.result = int(m.group(1))
            self.result_path = m.group(2)

    def ok(self):
        return self.result is not None and self.result >= 0

    def __repr__(self):
        return "%s(%s) = %s [%s-%s]" % (self.name, ", ".join(self.args), self.result, self.begin, self.end)


def read_trace(path):
    calls, pending = [], {}
    with open(path, encoding="latin-1") as f:
        for index, line in enumerate(f):
            m = LINE.match(line.rstrip("\n"))
            if not m:
                continue
            tid, text = int(m.group(1)), m.group(2)
            r = RESUMED.match(text)
            if r:
                call = pending.pop(tid, None)
                if call is not None:
                    call.finish(index, r.group(2))
                continue
            c = CALL.match(text)
            if not c:
                continue
            body = c.group(2)
            unfinished = body.endswith("<unfinished ...>")
            if unfinished:
                body = body[: -len("<unfinished ...>")].rstrip()
            call = Call(tid, c.group(1), split_args(body), index)
            calls.append(call)
            if unfinished:
                pending[tid] = call
            else:
                call.finish(index, body)
    return calls


def fd_path(arg):
    """The path strace shows for a descriptor argument (-y), or None."""
    m = FD_ARG.match(arg)
    return m.group(2) if m else None


def fd_number(arg):
    """The number of a descriptor argument, or None (AT_FDCWD, no descriptor)."""
    m = FD_ARG.match(arg)
    return int(m.group(1)) if m and m.group(1) != "AT_FDCWD" else None


def joined(folder, name):
    if name.startswith("/"):
        return os.path.normpath(name)
    return os.path.normpath(os.path.join(folder or "/", name))


class File:
    """A file as the trace follows it: its name now, what was written to it
    and when it was flushed."""

    def __init__(self, name):
        self.name = name
        self.writes = []  # (begin, end, bytes)
        self.flushes = []  # calls


class Trace:
    """The files and folders of one traced run, followed call by call."""

    WRITES = {"write", "pwrite64", "writev", "pwritev", "pwritev2"}
    FLUSHES = {"fsync", "fdatasync"}
    OPENS = {"open", "openat", "openat2", "creat"}
    RENAMES = {"rename", "renameat", "renameat2"}
    MKDIRS = {"mkdir", "mkdirat"}

    def __init__(self, calls):
        self.calls = calls
        self.by_name = {}  # current name -> File
        self.renames = []  # (call, File or None, from, to)
        self.mkdirs = []  # (call, path)
        self.folder_flushes = []  # (call, folder path)
        # What each descriptor stands for now, from the paths strace shows
        # (-y).  The saver is one process, so its threads share one table.
        self.fds = {}
        self.tids = {call.tid for call in calls}
        cwd = None
        for call in calls:
            for arg in call.args:
                if arg.startswith("AT_FDCWD<") and cwd is None:
                    cwd = fd_path(arg)
                if fd_number(arg) is not None and fd_path(arg) is not None:
                    self.fds[fd_number(arg)] = fd_path(arg)
            self._follow(call, cwd)
            if call.name == "close" and call.ok():
                self.fds.pop(fd_number(call.args[0]), None)
            elif call.ok() and call.result_path:
                self.fds[call.result] = call.result_path

    def _file_at(self, path):
        if path is None:
            return None
        return self.by_name.setdefault(path, File(path))

    def _fd(self, arg):
        """The path a descriptor argument stands for, as strace shows it or
        as the table last saw it; None when it is no descriptor."""
        return fd_path(arg) or self.fds.get(fd_number(arg))

    def _through_fd(self, path):
        """path with a folder's descriptor in it ("/proc/self/fd/N/name", or
        the process's own pid for self) named by what that descriptor stands
        for; any other path as it is."""
        m = PROC_FD.match(path)
        if not m or (m.group(1) != "self" and int(m.group(1)) not in self.tids):
            return path
        folder = self.fds.get(int(m.group(2)))
        return path if folder is None else os.path.normpath(folder + (m.group(3) or ""))

    def _where(self, call, dirfd_index, name_index, cwd):
        folder = cwd
        if dirfd_index is not None:
            folder = self._fd(call.args[dirfd_index]) or cwd
        return self._through_fd(joined(folder, unquote(call.args[name_index])))

    def _follow(self, call, cwd):
        name, args = call.name, call.args
        if name in self.WRITES and call.ok():
            f = self._file_at(self._fd(args[0]))
            if f is not None:
                f.writes.append((call.begin, call.end, call.result))
        elif name in self.FLUSHES:
            path = self._fd(args[0])
            f = self.by_name.get(path)
            if f is not None and call.ok():
                f.flushes.append(call)
            # A folder's flush may answer EINVAL where the file system has
            # nothing to flush for folders; the program accepts that.
            if call.ok() or call.result == -22:
                self.folder_flushes.append((call, path))
        elif name in self.OPENS and call.ok() and call.result_path:
            # A new file starts with nothing written; reopening one goes on.
            flags = args[2] if name in ("openat", "openat2") else (args[1] if len(args) > 1 else "")
            if name == "creat" or "O_CREAT" in flags and "O_TRUNC" in flags or "O_EXCL" in flags:
                self.by_name[call.result_path] = File(call.result_path)
        elif name in self.RENAMES and call.ok():
            if name == "rename":
                src, dst = self._where(call, None, 0, cwd), self._where(call, None, 1, cwd)
            else:
                src, dst = self._where(call, 0, 1, cwd), self._where(call, 2, 3, cwd)
            moved = self.by_name.pop(src, None)
            if moved is not None:
                moved.name = dst
                self.by_name[dst] = moved
            self.renames.append((call, moved, src, dst))
        elif name in self.MKDIRS and call.ok():
            path = self._where(call, None, 0, cwd) if name == "mkdir" else self._where(call, 0, 1, cwd)
            self.mkdirs.append((call, path))

    def renames_onto(self, path):
        return [r for r in self.renames if r[3] == path]

    def folder_flushed_after(self, folder, index):
        return any(c.begin > index for c, p in self.folder_flushes if p == folder)

    def faults_of_save(self, path):
        """What is wrong with every save onto path, as sentences."""
        faults = []
        saves = self.renames_onto(path)
        if not saves:
            return ["nothing was renamed onto %s" % path]
        for call, moved, src, _ in saves:
            what = "the save through %s" % os.path.basename(src)
            if moved is None or not moved.writes:
                faults.append("%s renamed a file that it had not written" % what)
                continue
            written = sum(n for _, _, n in moved.writes)
            if written < PROFILE_BYTES:
                faults.append("%s wrote %d bytes, not the whole profile" % (what, written))
            last_write = max(end for _, end, _ in moved.writes)
            flushed = [f for f in moved.flushes if f.begin > last_write and f.end is not None and f.end < call.begin]
            if not flushed:
                faults.append("%s renamed the file before it was flushed after its last write" % what)
            if not self.folder_flushed_after(os.path.dirname(path), call.end):
                faults.append("%s did not flush the folder %s after the rename" % (what, os.path.dirname(path)))
        return faults

    def faults_of_move(self, path):
        """What is wrong with a move of an existing file onto path."""
        moves = self.renames_onto(path)
        if not moves:
            return ["nothing was moved onto %s" % path]
        return [
            "the move onto %s did not flush its new folder after it" % path
            for call, _, _, _ in moves
            if not self.folder_flushed_after(os.path.dirname(path), call.end)
        ]

    def faults_of_new_folders(self, under):
        """A folder made under `under` must be flushed in its parent."""
        return [
            "the new folder %s was not flushed in its parent" % path
            for call, path in self.mkdirs
            if path.startswith(under + "/") and not self.folder_flushed_after(os.path.dirname(path), call.end)
        ]


def profile_bytes(title):
    """A profile with one title, for the cases that start from a file."""
    raw = bytearray(PROFILE_BYTES)
    raw[0:8] = b"PROFILE\0"
    name = title.encode("ascii")
    raw[8 : 8 + len(name)] = name
    return bytes(raw)


class SaveOrderTest(unittest.TestCase):
    def setUp(self):
        if shutil.which("strace") is None:
            self.fail("strace is needed (scripts/setup.sh test installs it)")
        self.root = tempfile.mkdtemp(prefix="save-order-")
        os.chmod(self.root, 0o755)
        self.addCleanup(shutil.rmtree, self.root, True)

    def place_saver(self, folder, mode=0o755):
        os.makedirs(folder, exist_ok=True)
        saver = os.path.join(folder, "profile_saver")
        shutil.copy(SAVER, saver)
        os.chmod(saver, 0o755)
        os.chmod(folder, mode)
        return saver

    def run_saver(self, saver, commands, user=None, env=None, when_ready=None):
        """Runs the saver's script under strace and returns its trace;
        when_ready is called once the saver has loaded its profile."""
        trace = os.path.join(self.root, "trace-%d.txt" % len(os.listdir(self.root)))
        argv = ["strace", "-f", "-y", "-qq", "-s", "0", "-e", "trace=%file,%desc", "-o", trace]
        if user is not None:
            argv += ["-u", user]
        environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        environment.update(env or {})
        saver_process = subprocess.Popen(
            argv + [saver, "script"],
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            text=True,
            env=environment,
        )
        first = saver_process.stdout.readline()
        if when_ready is not None:
            when_ready()
        out, errors = saver_process.communicate("\n".join(commands + ["quit"]) + "\n", timeout=120)
        self.assertEqual(first, "ready\n", first + out + errors)
        self.assertNotIn("box", out, out)
        self.assertEqual(saver_process.returncode, 0, errors)
        self.last_trace = trace
        return Trace(read_trace(trace))

    def assertNoFaults(self, faults):
        if faults:
            # The trace stays beside the test's output for reading.
            kept = os.path.join(os.getcwd(), "save_order.%s.trace" % self._testMethodName)
            shutil.copy(self.last_trace, kept)
            faults.append("the trace is kept in " + kept)
        self.assertEqual(faults, [], "\n".join(faults))

    def store_user(self):
        """Who runs the saver in the cases of the user's store: run by root,
        the user nobody, for whom root's folders are read-only; run by
        anyone else, that user, whose installed folder is made read-only by
        its mode."""
        if os.geteuid() == 0:
            return pwd.getpwnam("nobody"), "nobody"
        return pwd.getpwuid(os.geteuid()), None

    def installed_saver(self):
        """The saver in a folder that its user may not write."""
        folder = os.path.join(self.root, "installed")
        saver = self.place_saver(folder, 0o755 if os.geteuid() == 0 else 0o555)
        self.addCleanup(os.chmod, folder, 0o755)
        return saver

    def users_home(self, user):
        """The user's home and data folders, and the environment naming them."""
        home, data = os.path.join(self.root, "home"), os.path.join(self.root, "data")
        for path in (home, data):
            os.makedirs(path)
            os.chown(path, user.pw_uid, user.pw_gid)
            os.chmod(path, 0o700)
        return home, data, {"HOME": home, "XDG_DATA_HOME": data}

    def test_save_beside_the_executable_creates_then_replaces(self):
        folder = os.path.join(self.root, "app")
        saver = self.place_saver(folder)
        trace = self.run_saver(saver, ["title first", "save", "title second", "save"])
        profile = os.path.join(folder, "profile_saver.PFB")
        self.assertEqual(len(trace.renames_onto(profile)), 2)
        self.assertNoFaults(trace.faults_of_save(profile))

    def test_save_through_a_link_flushes_the_folder_of_the_file_it_names(self):
        folder = os.path.join(self.root, "app")
        elsewhere = os.path.join(self.root, "elsewhere")
        os.makedirs(elsewhere)
        saver = self.place_saver(folder)
        real = os.path.join(elsewhere, "real.PFB")
        with open(real, "wb") as f:
            f.write(profile_bytes("old"))
        os.symlink(real, os.path.join(folder, "profile_saver.PFB"))
        trace = self.run_saver(saver, ["title linked", "save"])
        self.assertNoFaults(trace.faults_of_save(real))
        self.assertTrue(os.path.islink(os.path.join(folder, "profile_saver.PFB")))

    def test_save_into_the_users_store_flushes_the_new_folders(self):
        user, name = self.store_user()
        saver = self.installed_saver()
        _, data, env = self.users_home(user)
        trace = self.run_saver(saver, ["title mine", "save", "title again", "save"], user=name, env=env)
        store = os.path.join(data, "dawncall")
        self.assertNoFaults(trace.faults_of_save(os.path.join(store, "profile_saver.PFB")))
        self.assertIn(store, [p for _, p in trace.mkdirs])
        self.assertNoFaults(trace.faults_of_new_folders(data))

    def test_save_diverted_when_the_folder_turns_read_only(self):
        user, name = self.store_user()
        folder = os.path.join(self.root, "app")
        saver = self.place_saver(folder)
        os.chown(folder, user.pw_uid, user.pw_gid)
        _, data, env = self.users_home(user)
        # The folder is the user's at the start and refuses new files from
        # the first save on.
        trace = self.run_saver(
            saver, ["title diverted", "save"], user=name, env=env, when_ready=lambda: os.chmod(folder, 0o555)
        )
        self.assertNoFaults(trace.faults_of_save(os.path.join(data, "dawncall", "profile_saver.PFB")))
        self.assertNoFaults(trace.faults_of_new_folders(data))

    def test_first_start_moves_the_old_copys_profile_and_flushes_its_folder(self):
        user, name = self.store_user()
        saver = self.installed_saver()
        home, data, env = self.users_home(user)
        old = os.path.join(home, ".local", "lib", "dawncall")
        os.makedirs(old)
        for part in (os.path.join(home, ".local"), os.path.join(home, ".local", "lib"), old):
            os.chown(part, user.pw_uid, user.pw_gid)
        kept = os.path.join(old, "profile_saver.PFB")
        with open(kept, "wb") as f:
            f.write(profile_bytes("kept"))
        os.chown(kept, user.pw_uid, user.pw_gid)
        trace = self.run_saver(saver, ["show"], user=name, env=env)
        moved = os.path.join(data, "dawncall", "profile_saver.PFB")
        self.assertTrue(os.path.exists(moved))
        self.assertNoFaults(trace.faults_of_move(moved))
        self.assertNoFaults(trace.faults_of_new_folders(data))


class CheckerTest(unittest.TestCase):
    """The reader itself, on traces of the faults it is there to catch."""

    GOOD = [
        '10 openat(AT_FDCWD</w>, "/d/p.PFB.new-abcdef", O_WRONLY|O_CREAT|O_EXCL, 0600) = 5</d/p.PFB.new-abcdef>',
        '10 write(5</d/p.PFB.new-abcdef>, ""..., 13348) = 13348',
        "10 fsync(5</d/p.PFB.new-abcdef>) = 0",
        "10 close(5</d/p.PFB.new-abcdef>) = 0",
        '10 rename("/d/p.PFB.new-abcdef", "/d/p.PFB") = 0',
        '10 openat(AT_FDCWD</w>, "/d", O_RDONLY|O_DIRECTORY) = 6</d>',
        "10 fsync(6</d>) = 0",
    ]

    # The same save as the user's store makes it, through the descriptor of
    # its folder (4) that it holds for the whole run.
    THROUGH_FD = [
        '10 openat(AT_FDCWD</w>, "/d", O_RDONLY|O_DIRECTORY) = 4</d>',
        '10 openat(AT_FDCWD</w>, "/proc/self/fd/4/p.PFB.new-abcdef", O_WRONLY|O_CREAT|O_EXCL, 0600)'
        " = 5</d/p.PFB.new-abcdef>",
        '10 write(5</d/p.PFB.new-abcdef>, ""..., 13348) = 13348',
        "10 fsync(5</d/p.PFB.new-abcdef>) = 0",
        "10 close(5</d/p.PFB.new-abcdef>) = 0",
        '10 rename("/proc/self/fd/4/p.PFB.new-abcdef", "/proc/self/fd/4/p.PFB") = 0',
        '10 openat(AT_FDCWD</w>, "/proc/self/fd/4", O_RDONLY|O_DIRECTORY) = 6</d>',
        "10 fsync(6</d>) = 0",
    ]

    def faults(self, lines):
        path = os.path.join(tempfile.mkdtemp(prefix="save-order-checker-"), "trace")
        self.addCleanup(shutil.rmtree, os.path.dirname(path), True)
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        return Trace(read_trace(path)).faults_of_save("/d/p.PFB")

    def test_the_good_order_and_its_variants_pass(self):
        threaded = [
            '10 openat(AT_FDCWD</w>, "/d/p.PFB.new-abcdef", O_WRONLY|O_CREAT|O_EXCL, 0600) = 5</d/p.PFB.new-abcdef>',
            '10 write(5</d/p.PFB.new-abcdef>, ""..., 13348) = 13348',
            "11 fdatasync(5</d/p.PFB.new-abcdef> <unfinished ...>",
            "10 futex(0x1, FUTEX_WAIT) = 0",
            "11 <... fdatasync resumed>) = 0",
            '10 openat(AT_FDCWD</w>, "/d", O_RDONLY|O_DIRECTORY) = 6</d>',
            '10 renameat2(6</d>, "p.PFB.new-abcdef", 6</d>, "p.PFB", 0) = 0',
            "11 fsync(6</d>) = 0",
        ]
        t = self.THROUGH_FD
        by_pid = [line.replace("/proc/self/", "/proc/10/") for line in t]
        relative_to_the_folder = (
            t[:5] + ['10 renameat(4</d>, "p.PFB.new-abcdef", AT_FDCWD</w>, "/proc/self/fd/4/p.PFB") = 0'] + t[6:]
        )
        cases = [
            ("by path", self.GOOD),
            ("on two threads", threaded),
            ("through the folder's descriptor", t),
            ("through the descriptor under the process's pid", by_pid),
            ("renamed relative to the folder's descriptor", relative_to_the_folder),
        ]
        for what, lines in cases:
            with self.subTest(what):
                self.assertEqual(self.faults(lines), [])

    def test_each_fault_is_named(self):
        g = self.GOOD
        short = [g[0], g[1].replace("13348) = 13348", "100) = 100")] + g[2:]
        flush_still_running = [
            g[0],
            g[1],
            "11 fsync(5</d/p.PFB.new-abcdef> <unfinished ...>",
            g[4],
            "11 <... fsync resumed>) = 0",
            g[5],
            g[6],
        ]
        cases = [
            ("no flush of the file", [g[i] for i in (0, 1, 3, 4, 5, 6)], "before it was flushed"),
            ("no flush of the folder", g[:6], "did not flush the folder"),
            ("a short write", short, "wrote 100 bytes"),
            ("the rename before the flush", [g[i] for i in (0, 1, 4, 2, 5, 6)], "before it was flushed"),
            ("the rename while the flush still runs", flush_still_running, "before it was flushed"),
            ("the folder flushed before the rename", [g[i] for i in (0, 1, 2, 5, 6, 4)], "did not flush the folder"),
        ]
        t = self.THROUGH_FD
        # Descriptor 4 is closed and stands for another folder by the time
        # of the rename: that save did not land on /d/p.PFB.
        reopened = ["10 close(4</d>) = 0", '10 openat(AT_FDCWD</w>, "/e", O_RDONLY|O_DIRECTORY) = 4</e>']
        other_folder = t[:5] + reopened + t[5:]
        cases += [
            ("no flush of the file, through the folder's descriptor", t[:3] + t[4:], "before it was flushed"),
            ("no flush of the folder, through its descriptor", t[:7], "did not flush the folder"),
            ("the descriptor reused for another folder", other_folder, "nothing was renamed onto /d/p.PFB"),
        ]
        for what, lines, expected in cases:
            with self.subTest(what):
                found = self.faults(lines)
                self.assertTrue(any(expected in f for f in found), found)


if __name__ == "__main__":
    SAVER = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)

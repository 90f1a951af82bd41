# SPDX-License-Identifier: MIT
"""The processes that a run of the tests left running.

Whatever a run starts carries a mark in its environment, NAME=VALUE, that
every process it starts inherits, however far it moves from its parent: a
daemon that forks into a session of its own keeps the environment it was
started with.  So the processes still running with the mark, other than the
one asking, are what the run left behind.  Zombies are not counted: they
run nothing and hold nothing but their entry in the process table.

    python3 leftovers.py NAME=VALUE [--end]

lists them and exits with 1 when there are any; with --end it also ends
them (they are the run's own).
"""
import os
import signal
import sys


def _parent(pid):
    try:
        with open("/proc/%d/stat" % pid, "rb") as f:
            return int(f.read().rsplit(b")", 1)[1].split()[1])
    except (OSError, IndexError, ValueError):
        return 0


def _asking():
    """This process and those it runs under (a launcher script may not have
    handed its process over to the interpreter)."""
    chain, pid = set(), os.getpid()
    while pid > 1 and pid not in chain:
        chain.add(pid)
        pid = _parent(pid)
    return chain


def marked(mark):
    """(pid, command line) of every live process whose environment holds
    mark, other than the one asking and those it runs under."""
    wanted = mark.encode()
    asking = _asking()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in asking:
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                if wanted not in f.read().split(b"\0"):
                    continue
            with open("/proc/%s/stat" % entry, "rb") as f:
                # The state follows the command name, which is in parentheses.
                state = f.read().rsplit(b")", 1)[1].split()[0]
            if state in (b"Z", b"X"):
                continue
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                command = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:  # gone meanwhile, or not ours to read
            continue
        found.append((int(entry), command))
    return found


def end(processes):
    for pid, _command in processes:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def describe(processes):
    return "\n".join("  %d %s" % (pid, command) for pid, command in processes)


def main():
    if len(sys.argv) not in (2, 3) or "=" not in sys.argv[1] or sys.argv[2:] not in ([], ["--end"]):
        print("usage: leftovers.py NAME=VALUE [--end]", file=sys.stderr)
        return 2
    left = marked(sys.argv[1])
    if not left:
        return 0
    print("still running after the tests:\n" + describe(left), file=sys.stderr)
    if sys.argv[2:]:
        end(left)
    return 1


if __name__ == "__main__":
    sys.exit(main())

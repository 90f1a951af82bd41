# SPDX-License-Identifier: MIT

"""Takes the pictures of the documentation from the built program.

    python3 tests/e2e/screenshots.py --program build/dawncall [--docs docs]

Each picture is cut to its window, frame and caption included where the
window has them: docs/main-window.png (the main window with a few entries),
docs/editor.png (the entry editor on one of them), docs/signal-settings.png
(the time-signal settings) and docs/time-signal.png (a time signal); and the
same once more on a screen of scale 2 (Xft.dpi 192), as main-window@2x.png
and so on.  It runs on X servers of its own, like the end-to-end tests, and
is not one of them.
"""
import argparse
import os
import re
import shutil
import sys
import tempfile

import harness
from harness import Config, Dialog, Display, Processes, Program, Regist, wait_for

ENTRIES = [
    dict(title="朝のメール確認", command="/usr/bin/true", day=7, hour=7, minute=30),
    dict(title="朝礼", day=1, hour=8, minute=45, timeSignal=1),
    dict(title="週報を書く", command="/usr/bin/true", params="週報.txt", day=5, hour=16, minute=0,
         startMinimized=1),
    dict(title="昼休み", day=7, hour=12, minute=0, timeSignal=1),
    dict(title="バックアップ", command="/usr/bin/true", params="--all", workDir="/tmp", day=3, hour=18, minute=30),
]


def in_time_order(entries):
    """The entries as the program keeps them: by hour, minute, day (every day first), title."""
    def key(e):
        return (e["hour"], e["minute"], 0 if e["day"] == 7 else e["day"] + 1, e["title"].encode("cp932"))
    return sorted(entries, key=key)


def frame_of(display, window):
    """The window manager's frame around a window, or the window itself when it has none."""
    out = display.run("xwininfo", "-id", str(window), "-tree")
    parent = int(re.search(r"Parent window id: (0x[0-9a-f]+)", out).group(1), 16)
    root = int(re.search(r"Root window id: (0x[0-9a-f]+)", out).group(1), 16)
    return window if parent == root else parent


def picture_path(docs, name, scale):
    return os.path.join(docs, name + ("" if scale == 1 else "@%dx" % scale) + ".png")


def snap(display, window, path):
    display.run("import", "-window", str(frame_of(display, window)), "-strip", path, timeout=30)
    print("wrote %s (%d bytes)" % (path, os.path.getsize(path)))


def dialogs(display, processes, scratch, docs, scale):
    program = Program(display, processes, os.path.join(scratch, "app"), os.path.join(scratch, "runtime"))
    program.scale = scale
    entries = in_time_order(ENTRIES)
    program.write_profile(harness.profile_bytes(entries))
    program.start()
    main = program.wait_main_window()
    program.click_list_line(0)
    display.activate(main)
    snap(display, main, picture_path(docs, "main-window", scale))

    program.click_list_line(len(entries) - 1, repeat=2)
    editor = Dialog(display, display.wait_window(harness.EDIT_TITLE), scale)
    display.activate(editor.window)
    snap(display, editor.window, picture_path(docs, "editor", scale))
    editor.click(*Regist.CANCEL)
    display.wait_gone(editor.window)

    display.activate(main)
    display.key("alt+f", "s", "s")
    settings = display.wait_window("時報の設定")
    display.activate(settings)
    snap(display, settings, picture_path(docs, "signal-settings", scale))
    display.key("Escape")
    display.wait_gone(settings)
    processes.end(program.process)


def time_signal(display, processes, scratch, docs, scale):
    program = Program(display, processes, os.path.join(scratch, "signal"), os.path.join(scratch, "runtime"))
    program.scale = scale
    entry = dict(title="朝礼の時間です", day=3, hour=7, minute=30, timeSignal=1)
    program.write_profile(harness.profile_bytes([entry], harness.settings_bytes(watchInterval=1, autoErase=0)))
    # 16 December 2026 is a Wednesday.
    program.start(fake_time="2026-12-16 07:30:00")
    main = program.wait_main_window()
    program.press_watch()
    wait_for(lambda: display.is_minimized(main), 5, "the window to minimize")
    window = display.wait_window("2026/12/16(Wed) 07:30", timeout=15)
    snap(display, window, picture_path(docs, "time-signal", scale))
    processes.end(program.process)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--docs", default=os.path.join(here, "..", "..", "docs"))
    options = parser.parse_args()
    Config.program = os.path.abspath(options.program)
    docs = os.path.abspath(options.docs)
    os.makedirs(docs, exist_ok=True)

    scratch = tempfile.mkdtemp(prefix="dawncall-shots-")
    Config.output = scratch
    processes = Processes(scratch)
    try:
        for name in ("home", "runtime"):
            os.makedirs(os.path.join(scratch, name))
        os.chmod(os.path.join(scratch, "runtime"), 0o700)
        for scale in (1, 2):
            display = Display(processes, os.path.join(scratch, "home"))
            if scale != 1:
                display.run("xrdb", "-merge", input=b"Xft.dpi: %d\n" % (96 * scale))
            dialogs(display, processes, scratch, docs, scale)
            time_signal(display, processes, scratch, docs, scale)
    finally:
        processes.stop_all()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

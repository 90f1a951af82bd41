#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the fuzz target's seed corpus: profile files as the program writes
them (an empty table, a full one, mixed kinds of entries) and by hand, with
every field out of its range, texts that fill their fields, and files cut
short or damaged.

Usage: make_corpus.py [folder]   (default: corpus/ beside this script)
"""
import os
import struct
import sys

ENTRY = 442
SLOTS = 30
EVERY_DAY = 7


def text(value, width):
    data = value.encode("cp932") if isinstance(value, str) else value
    assert len(data) <= width, value
    return data + b"\0" * (width - len(data))


def entry(title="", command="/bin/true", params="", work_dir="", day=EVERY_DAY, hour=0, minute=0,
          minimized=0, signal=0):
    data = (text(title, 48) + text(command, 128) + text(params, 128) + text(work_dir, 128) +
            struct.pack("<5h", day, hour, minute, minimized, signal))
    assert len(data) == ENTRY
    return data


def settings(interval=5, position=2, auto_erase=1, erase=3, text=0x00FF8080, back=0x00800000,
             custom=None):
    custom = custom if custom is not None else [0x00FFFFFF] * 16
    return struct.pack("<4h2I16I", interval, position, auto_erase, erase, text, back, *custom)


def profile(entries, **settings_fields):
    slots = list(entries) + [b"\0" * ENTRY] * (SLOTS - len(entries))
    return b"PROFILE\0" + b"".join(slots) + settings(**settings_fields)


def cases():
    yield "empty", profile([])
    yield "full", profile([entry(title="予定%02d" % i, day=i % 8, hour=i % 24, minute=(i * 7) % 60,
                                 signal=i % 3 == 0, minimized=i % 2) for i in range(SLOTS)])
    yield "mixed", profile([
        entry(title="朝礼", command="/usr/bin/xclock", params="-digital", work_dir="/tmp", day=1, hour=8,
              minute=30, minimized=1),
        entry(title="表示", day=EVERY_DAY, hour=0, minute=0, signal=1),
        entry(title="消えたプログラム", command="/no/such/program", hour=12),
        entry(title="& と &&", hour=23, minute=59, signal=1),
        entry(title="土曜", day=6, hour=23, minute=59),
    ], interval=30, position=4, auto_erase=0, erase=10, text=0x00123456, back=0x00ABCDEF)
    yield "days_out_of_range", profile([entry(title=t, day=d, hour=7) for t, d in
                                        [("a", -32768), ("b", -1), ("c", 8), ("d", 32767), ("e", 7)]])
    yield "times_out_of_range", profile([entry(title=t, hour=h, minute=m) for t, h, m in
                                         [("h", -1, 30), ("h24", 24, 0), ("big", 32767, 32767),
                                          ("m", 7, -1), ("m60", 7, 60), ("low", -32768, -32768)]])
    yield "flags_out_of_range", profile([
        entry(title="min", hour=8, minimized=2),
        entry(title="min-", hour=8, minimized=-1),
        entry(title="sig", hour=8, minute=1, signal=2),
        entry(title="sig-", hour=8, minute=2, signal=-32768),
    ])
    for name, fields in [("interval_0", dict(interval=0)), ("interval_negative", dict(interval=-32768)),
                         ("interval_huge", dict(interval=32767)),
                         ("erase_0", dict(erase=0)), ("erase_negative", dict(erase=-3, auto_erase=5)),
                         ("position_out_of_range", dict(position=-32768)),
                         ("position_5", dict(position=5))]:
        yield name, profile([entry(title="sig", hour=9, signal=1), entry(title="prog", hour=9)], **fields)
    full_title = entry(hour=11, signal=1)
    full_title = "予定".encode("cp932") * 12 + full_title[48:]
    cut_title = entry(hour=11, minute=1, command=b"/" + b"c" * 127)
    cut_title = b"t" * 47 + b"\x97" + cut_title[48:]
    args = entry(title="args", hour=11, minute=2, params=b"p" * 128, work_dir=b"w" * 128)
    yield "texts_fill_fields", profile([full_title, cut_title, args])
    ghost = entry(title="xghost", hour=13)
    yield "free_slots_with_data", profile([b"\0" + ghost[1:], entry(title="real", hour=13)])
    yield "all_ones", b"PROFILE\0" + b"\xff" * (SLOTS * ENTRY + 80)
    yield "wrong_magic", b"PROFILE1" + profile([])[8:]
    yield "magic_only", b"PROFILE\0"
    yield "cut_short", profile([entry(title="cut", hour=1)])[:5000]
    yield "saturday_after_the_profile", profile([entry(title="土", day=6, hour=10, signal=1)]) + b"\x06"


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus")
    os.makedirs(folder, exist_ok=True)
    for name, data in cases():
        with open(os.path.join(folder, name + ".pfb"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()

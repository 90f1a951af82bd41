#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# Writes Python's own CP932 table into the file named by its argument (or on
# the standard output), the reference the codec's table test holds
# the layer to: one line per byte sequence that decodes to one character,
# "D <bytes in hex> <code point in hex>", single bytes first, then every lead
# byte with every second byte; then one line per character that Python can
# write, "E <code point in hex> <bytes in hex>".  Nothing here is a copied
# table: what the test compares with is what this machine's Python says.
import os
import sys

out = []
leads = list(range(0x81, 0xA0)) + list(range(0xE0, 0xFD))
sequences = [bytes([b]) for b in range(0x100)]
sequences += [bytes([lead, trail]) for lead in leads for trail in range(0x100)]
for seq in sequences:
    if len(seq) == 1 and seq[0] in leads:
        continue
    try:
        text = seq.decode("cp932")
    except UnicodeDecodeError:
        continue
    if len(text) == 1:
        out.append("D %s %X" % (seq.hex(), ord(text)))

for code in range(0x110000):
    if 0xD800 <= code <= 0xDFFF:
        continue
    try:
        seq = chr(code).encode("cp932")
    except UnicodeEncodeError:
        continue
    out.append("E %X %s" % (code, seq.hex()))

text = "\n".join(out) + "\n"
if len(sys.argv) > 1:
    # Written whole under another name first, so that a build cut short
    # never leaves half a table for the test to read.
    with open(sys.argv[1] + ".part", "w") as f:
        f.write(text)
    os.replace(sys.argv[1] + ".part", sys.argv[1])
else:
    sys.stdout.write(text)

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the built program into folders of the test's own and checks what
# lands where: the program in bin/, the menu entry naming the installed
# program, the icons drawn from the program's icon, the software centres'
# entry and the manual page; once under a prefix of the user's own and once
# staged as the Debian package stages it.
# Usage: packaging/check-install.sh BUILD_DIR
set -euo pipefail
build=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
expect_file() { [ -f "$1" ] || fail "missing $1"; }
expect_line() {  # FILE LINE
  grep -qxF -- "$2" "$1" || fail "$1 has no line \"$2\": $(cat "$1")"
}

# ---- the user's own layout, under a prefix with a space and Japanese ----
user="$tmp/ユーザー 用"
cmake --install "$build" --prefix "$user" >/dev/null
[ -x "$user/bin/dawncall" ] || fail "no program in $user/bin"
[ ! -e "$user/lib" ] || fail "something was installed in $user/lib"
desktop="$user/share/applications/dawncall.desktop"
expect_file "$desktop"
expect_line "$desktop" "Exec=\"$user/bin/dawncall\" %F"
grep -q '^MimeType=.*application/x-shellscript;' "$desktop" || fail "the menu entry offers no scripts to open"
desktop-file-validate "$desktop" || fail "the menu entry is not valid"
expect_line "$desktop" "Name=ドーンコール"
expect_line "$desktop" "Icon=dawncall"
expect_line "$desktop" "Categories=Utility;Clock;"

# The icons: PNGs of 32, 48, 64 and 128 pixels and a scalable SVG.  32 is
# the program's icon, 64 and 128 exact enlargements of it; 48 is drawn on a
# grid of its own, and so must hold nothing but the icon's colours, whole
# (a scaled picture would blend them at the edges); the SVG is the 32
# pixels as squares.
icons="$user/share/icons/hicolor"
for size in 32 48 64 128; do
  expect_file "$icons/${size}x$size/apps/dawncall.png"
done
expect_file "$icons/scalable/apps/dawncall.svg"
python3 - "$icons" <<'PY' || fail "the icons are not the program's icon"
import struct, sys, zlib

def read_png(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert (depth, color, interlace) == (8, 6, 0), (path, depth, color, interlace)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride, rows, prev = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = prev[i]
            c = prev[i - 4] if i >= 4 else 0
            p = a + b - c
            pred = [0, a, b, (a + b) // 2,
                    a if abs(p - a) <= abs(p - b) and abs(p - a) <= abs(p - c) else b if abs(p - b) <= abs(p - c) else c]
            line[i] = (line[i] + pred[kind]) & 0xFF
        rows.append(bytes(line))
        prev = line
    return width, height, [[tuple(row[x * 4:x * 4 + 4]) for x in range(width)] for row in rows]

icons = sys.argv[1]
w, h, small = read_png(f"{icons}/32x32/apps/dawncall.png")
assert (w, h) == (32, 32)
# Transparent outside the window, black frame, navy caption, white mark.
assert small[0][0][3] == 0, small[0][0]
assert small[2][2] == (0, 0, 0, 255), small[2][2]
assert small[4][10] == (0, 0, 0x80, 255), small[4][10]
assert small[16][14] == (255, 255, 255, 255), small[16][14]
for size in (64, 128):
    w, h, big = read_png(f"{icons}/{size}x{size}/apps/dawncall.png")
    k = size // 32
    assert (w, h) == (size, size)
    assert all(big[y][x] == small[y // k][x // k] for y in range(size) for x in range(size)), size

w, h, mid = read_png(f"{icons}/48x48/apps/dawncall.png")
assert (w, h) == (48, 48)
colours = {p for row in small for p in row if p[3] == 255}
stray = {p for row in mid for p in row if p[3] != 0 and p not in colours}
assert not stray, f"48 px holds colours that are not the icon's: {sorted(stray)[:4]}"
# The same parts, at their own places: frame, caption, system-menu box, band,
# mark, shadow, and transparency around them.
for (x, y), want in {(0, 0): None, (1, 3): (0, 0, 0, 255), (5, 5): (0xC0, 0xC0, 0xC0, 255),
                     (5, 7): (0, 0, 0, 255), (30, 6): (0, 0, 0x80, 255), (20, 15): (0x80, 0, 0, 255),
                     (21, 25): (255, 255, 255, 255), (21, 37): (255, 255, 255, 255), (21, 34): (0xC0, 0xC0, 0xC0, 255),
                     (44, 6): (0x80, 0x80, 0x80, 255), (43, 6): None, (47, 47): None}.items():
    got = mid[y][x]
    assert (got[3] == 0) if want is None else got == want, ((x, y), got, want)

# The SVG drawn as its rectangles say, at 32 pixels: the icon itself.
import re
svg = open(f"{icons}/scalable/apps/dawncall.svg").read()
assert re.search(r'<svg [^>]*viewBox="0 0 32 32"', svg), svg[:200]
drawn = [[(0, 0, 0, 0)] * 32 for _ in range(32)]
for x, y, rw, rh, rgb in re.findall(r'<rect x="(\d+)" y="(\d+)" width="(\d+)" height="(\d+)" fill="#([0-9a-f]{6})"/>', svg):
    for yy in range(int(y), int(y) + int(rh)):
        for xx in range(int(x), int(x) + int(rw)):
            assert drawn[yy][xx][3] == 0, ("rectangles overlap", xx, yy)
            drawn[yy][xx] = tuple(bytes.fromhex(rgb)) + (255,)
assert svg.count("<rect") == len(re.findall(r"<rect x=", svg))
assert drawn == [[p if p[3] == 255 else (0, 0, 0, 0) for p in row] for row in small], "the SVG is not the icon"
PY

# ---- the package's files, staged as the package stages them ----
stage="$tmp/stage"
for component in desktop program package; do
  DESTDIR="$stage" cmake --install "$build" --prefix /usr --component "$component" >/dev/null
done
cmp -s "$stage/usr/bin/dawncall" "$build/dawncall" || fail "/usr/bin/dawncall is not the program itself"
expect_line "$stage/usr/share/applications/dawncall.desktop" "Exec=/usr/bin/dawncall %F"
metainfo="$stage/usr/share/metainfo/io.github.dawncall.dawncall.metainfo.xml"
expect_file "$metainfo"
grep -qF '<launchable type="desktop-id">dawncall.desktop</launchable>' "$metainfo" ||
  fail "the software centres' entry does not name the menu entry"
grep -qx 'License: Expat' "$stage/usr/share/doc/dawncall/copyright" ||
  fail "the package does not carry its licence"
[ ! -e "$user/share/doc" ] || fail "a user's own install holds the package's copyright file"
gzip -dc "$stage/usr/share/man/man1/dawncall.1.gz" | grep -q '^\.TH DAWNCALL 1' || fail "no manual page"
# As the desktop and the software centres read them.
desktop-file-validate "$stage/usr/share/applications/dawncall.desktop" || fail "the menu entry is not valid"
appstreamcli validate-tree --no-net "$stage" >"$tmp/appstream.log" 2>&1 ||
  fail "the software centres' entry is not valid: $(cat "$tmp/appstream.log")"
unexpected=$(cd "$stage" && find . -type f | sort | grep -vxE '\./usr/(bin/dawncall|share/(applications/dawncall\.desktop|icons/hicolor/([0-9]+x[0-9]+/apps/dawncall\.png|scalable/apps/dawncall\.svg)|doc/dawncall/copyright|metainfo/io\.github\.dawncall\.dawncall\.metainfo\.xml|man/man1/dawncall\.1\.gz))' || true)
[ -z "$unexpected" ] || fail "the package would hold more: $unexpected"

[ "$failures" -eq 0 ] || exit 1
echo "install rules: all checks passed"

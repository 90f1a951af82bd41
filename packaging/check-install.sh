#!/usr/bin/env bash
# Installs the built program into folders of the test's own, in both
# layouts, and checks what lands where: the user's own layout (the program in
# bin/), the package's layout (the program in lib/dawncall/ and the start
# script in bin/), the menu entry naming the installed program, the icons
# drawn from the program's icon, and the start script giving each user a
# copy of the program of their own.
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
[ ! -e "$user/lib/dawncall" ] || fail "the package's layout was installed too"
desktop="$user/share/applications/dawncall.desktop"
expect_file "$desktop"
expect_line "$desktop" "Exec=\"$user/bin/dawncall\""
expect_line "$desktop" "Name=ドーンコール"
expect_line "$desktop" "Icon=dawncall"
expect_line "$desktop" "Categories=Utility;Clock;"

# The icons: PNGs of 32, 64 and 128 pixels, the larger ones exact
# enlargements of the smallest, which is the program's icon.
icons="$user/share/icons/hicolor"
for size in 32 64 128; do
  expect_file "$icons/${size}x$size/apps/dawncall.png"
done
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
PY

# ---- the package's layout, staged as the package stages it ----
stage="$tmp/stage"
for component in desktop system; do
  DESTDIR="$stage" cmake --install "$build" --prefix /usr --component "$component" >/dev/null
done
[ -x "$stage/usr/lib/dawncall/dawncall" ] || fail "no program in /usr/lib/dawncall"
expect_line "$stage/usr/share/applications/dawncall.desktop" "Exec=/usr/bin/dawncall"
head -n 1 "$stage/usr/bin/dawncall" | grep -qx '#!/bin/sh' || fail "/usr/bin/dawncall is no sh script"
expect_line "$stage/usr/bin/dawncall" "installed='/usr/lib/dawncall/dawncall'"

# ---- the start script, with a stand-in for the program ----
system="$tmp/system"
cmake --install "$build" --prefix "$system" --component system >/dev/null
program="$system/lib/dawncall/dawncall"
stand_in() {  # VERSION: a program that says which copy ran, with what
  printf '#!/bin/sh\necho "%s $0 $*" > "$HOME/ran"\n' "$1" > "$program"
}
home="$tmp/home"
mkdir -p "$home"
copy="$home/.local/lib/dawncall/dawncall"

stand_in 1
HOME="$home" "$system/bin/dawncall" a b
[ "$(cat "$home/ran")" = "1 $copy a b" ] || fail "first start ran: $(cat "$home/ran")"
cmp -s "$program" "$copy" || fail "the copy differs from the installed program"
echo schedule > "$home/.local/lib/dawncall/dawncall.PFB"
before=$(stat -c %i "$copy")

HOME="$home" "$system/bin/dawncall"
[ "$(stat -c %i "$copy")" = "$before" ] || fail "an unchanged program was copied again"
[ "$(cat "$home/ran")" = "1 $copy " ] || fail "second start ran: $(cat "$home/ran")"

stand_in 2  # an upgrade
HOME="$home" "$system/bin/dawncall" c
[ "$(cat "$home/ran")" = "2 $copy c" ] || fail "start after an upgrade ran: $(cat "$home/ran")"
[ "$(cat "$home/.local/lib/dawncall/dawncall.PFB")" = schedule ] || fail "the schedule was touched"
ls "$home/.local/lib/dawncall" | grep -q '\.new\.' && fail "a half-made copy was left behind"

if env -u HOME "$system/bin/dawncall" 2>/dev/null; then
  fail "started without a home folder"
fi

[ "$failures" -eq 0 ] || exit 1
echo "install layouts and start script: all checks passed"

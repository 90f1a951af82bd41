#!/usr/bin/env bash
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

# ---- the package's files, staged as the package stages them ----
stage="$tmp/stage"
for component in desktop program; do
  DESTDIR="$stage" cmake --install "$build" --prefix /usr --component "$component" >/dev/null
done
cmp -s "$stage/usr/bin/dawncall" "$build/dawncall" || fail "/usr/bin/dawncall is not the program itself"
expect_line "$stage/usr/share/applications/dawncall.desktop" "Exec=/usr/bin/dawncall %F"
metainfo="$stage/usr/share/metainfo/io.github.dawncall.dawncall.metainfo.xml"
expect_file "$metainfo"
grep -qF '<launchable type="desktop-id">dawncall.desktop</launchable>' "$metainfo" ||
  fail "the software centres' entry does not name the menu entry"
gzip -dc "$stage/usr/share/man/man1/dawncall.1.gz" | grep -q '^\.TH DAWNCALL 1' || fail "no manual page"
# As the desktop and the software centres read them.
desktop-file-validate "$stage/usr/share/applications/dawncall.desktop" || fail "the menu entry is not valid"
appstreamcli validate-tree --no-net "$stage" >"$tmp/appstream.log" 2>&1 ||
  fail "the software centres' entry is not valid: $(cat "$tmp/appstream.log")"
unexpected=$(cd "$stage" && find . -type f | sort | grep -vxE '\./usr/(bin/dawncall|share/(applications/dawncall\.desktop|icons/hicolor/[0-9]+x[0-9]+/apps/dawncall\.png|metainfo/io\.github\.dawncall\.dawncall\.metainfo\.xml|man/man1/dawncall\.1\.gz))' || true)
[ -z "$unexpected" ] || fail "the package would hold more: $unexpected"

[ "$failures" -eq 0 ] || exit 1
echo "install rules: all checks passed"

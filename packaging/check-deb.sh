#!/usr/bin/env bash
# Builds the Debian package and tries it on a clean Debian 12 system: a root
# made with debootstrap, the package installed there with apt-get (which
# fetches its dependencies from the mirror), and the program started under
# Xvfb by an ordinary user of that system.  Checks that the main window
# appears, that the user runs a copy of the program of their own, and that
# the program saves its schedule beside that copy.
#
# Slow (debootstrap fetches a whole base system) and needs root and the
# network, so it is not part of test.sh.
#
# Usage: sudo packaging/check-deb.sh [--build DIR] [--mirror URL] [--keep]
#   --build DIR   build the package in DIR (configured as a Release build)
#                 instead of build/ through scripts/setup.sh
#   --mirror URL  the Debian mirror; default: the one apt uses here
#   --keep        leave the Debian root behind (its path is printed)
set -euo pipefail
cd "$(dirname "$0")/.."

build=
mirror=
keep=
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift ;;
    --mirror) mirror=$2; shift ;;
    --keep) keep=1 ;;
    *) echo "Unknown option: $1" >&2; exit 2 ;;
  esac
  shift
done
if [ "$(id -u)" -ne 0 ]; then
  echo "check-deb.sh makes a chroot and mounts into it: run it as root." >&2
  exit 1
fi

began=$(date +%s)
phase() { echo "== $* ($(( $(date +%s) - began )) s)"; }

# The mirror that apt uses for bookworm itself (not -updates or -security),
# from one-line sources or deb822 stanzas.
apt_mirror() {
  awk '$1 == "deb" && / bookworm( |$)/ { for (i = 2; i <= NF; i++) if ($i ~ /^(https?|ftp):/) { print $i; exit } }' \
    /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | head -n 1
  awk 'BEGIN { RS = "" }
       /(^|\n)Types:[^\n]*deb( |\n|$)/ && /(^|\n)Suites:[^\n]* ?bookworm( |\n|$)/ {
         n = split($0, lines, "\n")
         for (i = 1; i <= n; i++) if (lines[i] ~ /^URIs:/) { split(lines[i], f, /[ \t]+/); print f[2]; exit }
       }' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1
}
if [ -z "$mirror" ]; then
  mirror=$(apt_mirror | head -n 1)
  mirror=${mirror:-http://deb.debian.org/debian}
fi

missing=()
for p in debootstrap dpkg-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  phase "installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

phase "building the package"
if [ -z "$build" ]; then
  scripts/setup.sh build
  build=build
else
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DDAWNCALL_TESTS=OFF >/dev/null
  cmake --build "$build" -j "$(nproc)"
fi
rm -f "$build"/dawncall_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/dawncall_*.deb)
echo "$deb"

root=$(mktemp -d /var/tmp/dawncall-deb.XXXXXX)
chmod 755 "$root"  # it becomes /, which every user must enter
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  for m in "$root/dev/pts" "$root/dev" "$root/proc"; do
    if mountpoint -q "$m"; then umount "$m" || umount -l "$m"; fi
  done
  if [ -n "$keep" ]; then
    echo "The Debian root stays in $root"
  elif ! grep -q " $root/" /proc/mounts; then
    # Never across a mount that is left: it would be the machine's own /dev.
    rm -rf --one-file-system "$root"
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

phase "debootstrap bookworm from $mirror"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
  { tail -n 20 "$work/debootstrap.log" >&2; exit 1; }
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
# Nothing installed here may start a service.
printf '#!/bin/sh\nexit 101\n' > "$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }

phase "installing the package with apt-get"
cp "$deb" "$root/tmp/"
in_root apt-get update -qq
in_root apt-get install -y -qq "/tmp/$(basename "$deb")" >"$work/apt.log" 2>&1 ||
  { tail -n 30 "$work/apt.log" >&2; exit 1; }
in_root dpkg -s dawncall | grep -E '^(Status|Depends):'
in_root apt-get install -y -qq --no-install-recommends xvfb xdotool passwd >>"$work/apt.log" 2>&1 ||
  { tail -n 30 "$work/apt.log" >&2; exit 1; }
in_root useradd --create-home --shell /bin/sh tester

phase "starting the program as a user under Xvfb"
# Xvfb picks a free display and tells it through descriptor 3.
in_root Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
display=:$(head -n 1 "$work/display")
[ "$display" != : ] || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
as_tester() {
  chroot "$root" /usr/bin/setpriv --reuid=tester --regid=tester --init-groups \
    /usr/bin/env -i HOME=/home/tester USER=tester LOGNAME=tester PATH=/usr/bin:/bin LANG=C.UTF-8 \
    DISPLAY="$display" "$@"
}
as_tester /usr/bin/dawncall >"$work/dawncall.log" 2>&1 &
pids+=($!)

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
window=
for _ in $(seq 300); do
  window=$(as_tester xdotool search --name 'ドーンコール' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
  sleep 0.1
done
if [ -n "$window" ]; then
  echo "main window: $window"
else
  fail "no main window appeared"
  cat "$work/dawncall.log" >&2
fi

copy="$root/home/tester/.local/lib/dawncall/dawncall"
if [ -x "$copy" ] && cmp -s "$copy" "$root/usr/lib/dawncall/dawncall"; then
  echo "the user's copy: /home/tester/.local/lib/dawncall/dawncall"
else
  fail "the user has no copy of the program in ~/.local/lib/dawncall"
fi

# The watch-interval dialog saves the schedule file on OK: File, Settings,
# Watch interval, then Enter.
profile="$root/home/tester/.local/lib/dawncall/dawncall.PFB"
if [ -n "$window" ]; then
  as_tester xdotool windowfocus --sync "$window" key --delay 300 alt+f s t
  sleep 1
  as_tester xdotool key Return
  for _ in $(seq 50); do
    [ -s "$profile" ] && break
    sleep 0.1
  done
  if [ "$(stat -c %s "$profile" 2>/dev/null)" = 13348 ] && [ "$(head -c 7 "$profile")" = PROFILE ]; then
    echo "the schedule: /home/tester/.local/lib/dawncall/dawncall.PFB, $(stat -c "%s bytes, owner uid %u" "$profile")"
  else
    fail "no schedule file was saved beside the user's copy"
  fi
fi

phase "done"
[ "$failures" -eq 0 ] || exit 1
echo "The Debian package installs and runs on a clean Debian 12."

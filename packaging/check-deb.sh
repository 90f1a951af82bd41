#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package, checks it with lintian, desktop-file-validate
# and appstreamcli, and tries it on a clean Debian 12 system: a root made
# with debootstrap, the package installed there with apt-get (which fetches
# its dependencies from the mirror), and /usr/bin/dawncall started under
# Xvfb by ordinary users of that system.  Two users each add an entry and
# find only their own in their own ~/.local/share/dawncall/; the second
# user's home is mounted noexec; a third user's profile from the package's
# old per-user copy is moved at the first start; an upgrade of the package
# keeps every profile, and so does its removal.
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
for p in debootstrap dpkg-dev lintian appstream desktop-file-utils; do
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
rm -rf "$build"/check-deb
(cd "$build" && cpack -G DEB -B check-deb/first >/dev/null)
deb=$(ls "$build"/check-deb/first/dawncall_*.deb)
version=$(dpkg-deb -f "$deb" Version)
# The same program under a later version, to upgrade to.
(cd "$build" && cpack -G DEB -B check-deb/upgrade -D CPACK_PACKAGE_VERSION="$version.1" >/dev/null)
upgrade=$(ls "$build"/check-deb/upgrade/dawncall_*.deb)
echo "$deb"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The package has no contact address yet: the maintainer field and the
# changelog each need one, and the package cannot make it up.  Every other
# error or warning fails the check, a missing copyright file among them.
phase "checking the package with lintian, desktop-file-validate and appstreamcli"
lintian --suppress-tags malformed-contact,no-changelog --fail-on error,warning "$deb" ||
  fail "lintian finds fault with the package"
files=$(mktemp -d)
dpkg-deb -x "$deb" "$files"
desktop-file-validate "$files/usr/share/applications/dawncall.desktop" || fail "the menu entry is not valid"
appstreamcli validate-tree --no-net "$files" || fail "the software centres' entry is not valid"
rm -rf "$files"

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
  for m in "$root/home/bob" "$root/dev/pts" "$root/dev" "$root/proc"; do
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
# Commands are run through arrays rather than functions where they go into
# the background: $! is then the process itself, which kill ends.
root_command=(chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive)
in_root() { "${root_command[@]}" "$@"; }

phase "installing the package with apt-get"
cp "$deb" "$root/tmp/"
in_root apt-get update -qq
in_root apt-get install -y -qq "/tmp/$(basename "$deb")" >"$work/apt.log" 2>&1 ||
  { tail -n 30 "$work/apt.log" >&2; exit 1; }
in_root dpkg -s dawncall | grep -E '^(Status|Depends):'
in_root apt-get install -y -qq --no-install-recommends xvfb xdotool passwd >>"$work/apt.log" 2>&1 ||
  { tail -n 30 "$work/apt.log" >&2; exit 1; }

phase "making the users: alice, bob with a home mounted noexec, carol with the old package's copy"
for user in alice bob carol; do
  in_root useradd --create-home --shell /bin/sh "$user"
done
mount -t tmpfs -o noexec,nosuid,nodev,mode=0700,uid="$(in_root id -u bob)",gid="$(in_root id -g bob)" \
  tmpfs "$root/home/bob"
old_copy=/home/carol/.local/lib/dawncall

# Xvfb picks a free display and tells it through descriptor 3.
"${root_command[@]}" Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
display=:$(head -n 1 "$work/display")
[ "$display" != : ] || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
user_command() {  # USER: the command that runs what follows as USER, in user_argv
  user_argv=(chroot "$root" /usr/bin/setpriv --reuid="$1" --regid="$1" --init-groups
    /usr/bin/env -i HOME="/home/$1" USER="$1" LOGNAME="$1" PATH=/usr/bin:/bin LANG=C.UTF-8 DISPLAY="$display")
}
as_user() {  # USER COMMAND...
  user_command "$1"
  shift
  "${user_argv[@]}" "$@"
}

# The noexec mount must really stop programs in that home, or the check
# below proves nothing.
as_user bob sh -c 'printf "#!/bin/sh\n" > "$HOME/probe" && chmod 755 "$HOME/probe"'
if as_user bob /home/bob/probe 2>/dev/null; then
  fail "bob's home is not mounted noexec"
fi
as_user carol mkdir -p "$old_copy"
as_user carol cp /usr/bin/dawncall "$old_copy/dawncall"

profile_of() { echo "$root/home/$1/.local/share/dawncall/dawncall.PFB"; }
window_named() {  # USER TITLE: the first window of that title, waiting up to 30 s
  local window
  for _ in $(seq 300); do
    window=$(as_user "$1" xdotool search --name "$2" 2>/dev/null | head -n 1) && [ -n "$window" ] &&
      { echo "$window"; return 0; }
    sleep 0.1
  done
  return 1
}
program=
start_program() {  # USER
  user_command "$1"
  "${user_argv[@]}" /usr/bin/dawncall >>"$work/dawncall-$1.log" 2>&1 &
  program=$!
  pids+=("$program")
  window=$(window_named "$1" 'ドーンコール') || { cat "$work/dawncall-$1.log" >&2; return 1; }
}
stop_program() {
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
}
# Adds an entry that starts /bin/true: Alt+A, the title, Alt+C, the
# command, Enter for OK; then waits until the profile holds the title.
add_entry() {  # USER TITLE
  local user=$1 title=$2 editor profile
  profile=$(profile_of "$user")
  as_user "$user" xdotool windowfocus --sync "$window" key --delay 200 alt+a
  editor=$(window_named "$user" '実行ファイルの追加') || { fail "$user: the entry editor did not open"; return; }
  as_user "$user" xdotool windowfocus --sync "$editor" type --delay 30 "$title"
  as_user "$user" xdotool key --delay 200 alt+c
  as_user "$user" xdotool type --delay 30 /bin/true
  as_user "$user" xdotool key Return
  for _ in $(seq 100); do
    grep -qaF "$title" "$profile" 2>/dev/null && [ "$(stat -c %s "$profile")" = 13348 ] && return
    sleep 0.1
  done
  fail "$user: \"$title\" was not saved in ~/.local/share/dawncall/dawncall.PFB"
}
holds() { grep -qaF "$2" "$(profile_of "$1")" 2>/dev/null; }

phase "alice and bob each add an entry"
for user in alice bob; do
  if start_program "$user"; then
    add_entry "$user" "$user's first entry"
    stop_program
  else
    fail "$user: no main window appeared"
  fi
done
for user in alice bob; do
  other=alice
  [ "$user" = alice ] && other=bob
  holds "$user" "$user's first entry" || fail "$user's profile lacks $user's entry"
  holds "$user" "$other's first entry" && fail "$user's profile holds $other's entry"
  # Owners by number: the names are those of the Debian root, not ours.
  folder_mode=$(stat -c '%a %u' "$root/home/$user/.local/share/dawncall")
  [ "$folder_mode" = "700 $(in_root id -u "$user")" ] || fail "$user's folder (mode, owner) is $folder_mode"
  if as_user "$other" cat "/home/$user/.local/share/dawncall/dawncall.PFB" >/dev/null 2>&1; then
    fail "$other can read $user's profile"
  fi
done
ls "$root"/usr/bin/dawncall.* 2>/dev/null && fail "something was saved beside /usr/bin/dawncall"
echo "alice: $(stat -c '%s bytes' "$(profile_of alice)"), bob (home noexec): $(stat -c '%s bytes' "$(profile_of bob)")"

phase "carol starts with the old package's copy and its profile"
cp "$(profile_of alice)" "$work/old.PFB"
cp "$work/old.PFB" "$root$old_copy/dawncall.PFB"
chroot "$root" chown carol:carol "$old_copy/dawncall.PFB"
if start_program carol; then
  stop_program
  cmp -s "$work/old.PFB" "$(profile_of carol)" || fail "carol's old profile was not moved to ~/.local/share/dawncall"
  [ ! -e "$root$old_copy/dawncall.PFB" ] || fail "carol's old profile is still in $old_copy"
  [ -x "$root$old_copy/dawncall" ] || fail "the old copy of the program went away"
else
  fail "carol: no main window appeared"
fi

phase "upgrading the package to $(dpkg-deb -f "$upgrade" Version)"
for user in alice bob carol; do
  cp "$(profile_of "$user")" "$work/$user.before"
done
cp "$upgrade" "$root/tmp/"
in_root apt-get install -y -qq "/tmp/$(basename "$upgrade")" >>"$work/apt.log" 2>&1 ||
  { tail -n 30 "$work/apt.log" >&2; exit 1; }
in_root dpkg -s dawncall | grep -E '^Version:'
for user in alice bob carol; do
  cmp -s "$work/$user.before" "$(profile_of "$user")" || fail "the upgrade changed $user's profile"
done
# The upgraded program reads each profile: an entry added now is saved
# beside the first one.
for user in alice bob; do
  if start_program "$user"; then
    add_entry "$user" "$user's second entry"
    stop_program
    holds "$user" "$user's first entry" || fail "after the upgrade $user's first entry is gone"
  else
    fail "$user: no main window appeared after the upgrade"
  fi
done

phase "removing the package"
in_root apt-get remove -y -qq dawncall >>"$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log" >&2; exit 1; }
[ ! -e "$root/usr/bin/dawncall" ] || fail "/usr/bin/dawncall is still there after apt-get remove"
for user in alice bob carol; do
  [ -s "$(profile_of "$user")" ] || fail "apt-get remove took $user's profile"
done

phase "done"
[ "$failures" -eq 0 ] || exit 1
echo "The Debian package installs, serves several users, upgrades and goes on a clean Debian 12."

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds DAWNCALL (installing what is missing) and installs it for you: the
# program, its menu entry, its icon, its manual page and its entry for
# software centres.  The default prefix is ~/.local (the program in
# ~/.local/bin).
#
# The program keeps its schedule beside its executable where you may write
# there (~/.local/bin/dawncall.PFB), and otherwise, as for a prefix such as
# /usr/local installed with sudo, in each user's own
# ~/.local/share/dawncall/.
#
# --autostart also starts it whenever you log in (a scheduler that is not
# running fires nothing); --no-autostart stops that.  --uninstall removes
# what the install put under the prefix, and the login start; your
# schedule stays.
#
# Usage: scripts/install.sh [--prefix DIR] [--autostart | --no-autostart | --uninstall]
set -euo pipefail
cd "$(dirname "$0")/.."

prefix="$HOME/.local"
autostart=
uninstall=
while [ $# -gt 0 ]; do
  case $1 in
    --prefix) [ $# -ge 2 ] || { echo "--prefix needs a folder" >&2; exit 2; }; prefix=$2; shift ;;
    --prefix=*) prefix=${1#--prefix=} ;;
    --autostart) autostart=on ;;
    --no-autostart) autostart=off ;;
    --uninstall) uninstall=1; autostart=off ;;
    -h|--help) sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "Unknown option: $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
case $prefix in
  /*) ;;
  *) prefix="$PWD/$prefix" ;;
esac

scripts/setup.sh build
if [ -n "$uninstall" ]; then
  # The files that the install rules put under a prefix, learnt by
  # installing into a folder of our own.
  staged=$(mktemp -d)
  trap 'rm -rf "$staged"' EXIT
  DESTDIR="$staged" cmake --install build --prefix "$prefix" >/dev/null
  (cd "$staged$prefix" && find . -type f -o -type l) | while read -r file; do
    rm -f "$prefix/${file#./}"
  done
else
  cmake --install build --prefix "$prefix"
fi
# Where the program keeps the schedule: beside itself for whoever may write
# there, else in each user's own folder.
if [ -w "$prefix/bin" ]; then
  schedule="$prefix/bin/dawncall.PFB"
else
  schedule="each user's ~/.local/share/dawncall/dawncall.PFB"
fi

# The desktop starts at login what it finds in the autostart folder: a copy
# of the menu entry, which names the installed program by its full path.
autostart_file="${XDG_CONFIG_HOME:-$HOME/.config}/autostart/dawncall.desktop"
case $autostart in
  on)
    mkdir -p "$(dirname "$autostart_file")"
    { sed 's/^Exec=\(.*\) %F$/Exec=\1 -iconic/' "$prefix/share/applications/dawncall.desktop"; echo "X-GNOME-Autostart-enabled=true"; } \
      > "$autostart_file"
    echo "DAWNCALL starts when you log in ($autostart_file)."
    ;;
  off)
    rm -f "$autostart_file"
    echo "DAWNCALL no longer starts when you log in."
    ;;
esac
if [ -n "$uninstall" ]; then
  echo "Removed DAWNCALL from $prefix.  The schedule stays in $schedule (if one was saved): delete it yourself if it is no longer wanted."
else
  echo "Installed: $prefix/bin/dawncall (your schedule: $schedule)"
fi

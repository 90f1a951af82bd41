#!/usr/bin/env bash
# Builds DAWNCALL (installing what is missing) and installs it for you: the
# program, its menu entry and its icon.
#
# The program keeps its schedule in a file beside its executable and saves
# it after every change, so it must live in a folder you can write: the
# default prefix is ~/.local (the program in ~/.local/bin, the schedule
# beside it as ~/.local/bin/dawncall.PFB).
#
# --autostart also starts it whenever you log in (a scheduler that is not
# running fires nothing); --no-autostart stops that.
#
# Usage: scripts/install.sh [--prefix DIR] [--autostart | --no-autostart]
set -euo pipefail
cd "$(dirname "$0")/.."

prefix="$HOME/.local"
autostart=
while [ $# -gt 0 ]; do
  case $1 in
    --prefix) [ $# -ge 2 ] || { echo "--prefix needs a folder" >&2; exit 2; }; prefix=$2; shift ;;
    --prefix=*) prefix=${1#--prefix=} ;;
    --autostart) autostart=on ;;
    --no-autostart) autostart=off ;;
    -h|--help) sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "Unknown option: $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
case $prefix in
  /*) ;;
  *) prefix="$PWD/$prefix" ;;
esac

scripts/setup.sh build
cmake --install build --prefix "$prefix"

if [ ! -w "$prefix/bin" ]; then
  echo "Warning: you cannot write to $prefix/bin, so DAWNCALL cannot save your schedule there." >&2
fi

# The desktop starts at login what it finds in the autostart folder: a copy
# of the menu entry, which names the installed program by its full path.
autostart_file="${XDG_CONFIG_HOME:-$HOME/.config}/autostart/dawncall.desktop"
case $autostart in
  on)
    mkdir -p "$(dirname "$autostart_file")"
    { sed 's/^Exec=.*/& -iconic/' "$prefix/share/applications/dawncall.desktop"; echo "X-GNOME-Autostart-enabled=true"; } \
      > "$autostart_file"
    echo "DAWNCALL starts when you log in ($autostart_file)."
    ;;
  off)
    rm -f "$autostart_file"
    echo "DAWNCALL no longer starts when you log in."
    ;;
esac
echo "Installed: $prefix/bin/dawncall"

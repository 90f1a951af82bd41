#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Puts the licence line at the top of every source and script that lacks it
# (after a "#!" line), or with --check only names those that lack it and
# fails.  Run it again after adding files; the test suite runs --check.
# Usage: scripts/spdx.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."
line="SPDX-License-Identifier: MIT"

# The sources: C and C++, CMake, shell and Python, and any other script
# (a file that starts with "#!").  Tracked files in a git tree; in an
# unpacked source tree, every file but the build folders'.
list_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z --cached --others --exclude-standard
  else
    find . \( -name '.git' -o -name 'build*' \) -prune -o -type f -printf '%P\0'
  fi
}
is_source() {
  case "$1" in
    *.cpp | *.h | *.c | *.py | *.sh | *.cmake | CMakeLists.txt | */CMakeLists.txt) return 0 ;;
  esac
  [ "$(head -c 2 "$1")" = "#!" ]
}
comment_of() {
  case "$1" in
    *.cpp | *.h | *.c) echo "// $line" ;;
    *) echo "# $line" ;;
  esac
}
# The line stands first, or second after a "#!" line.
has_line() {
  head -n 2 "$1" | grep -qF "$line"
}
add_line() {
  local file=$1 comment tmp
  comment=$(comment_of "$file")
  tmp=$(mktemp "$file.XXXXXX")
  {
    if [ "$(head -c 2 "$file")" = "#!" ]; then
      head -n 1 "$file"
      echo "$comment"
      tail -n +2 "$file"
    else
      echo "$comment"
      # A blank line keeps the licence apart from the file's own comment.
      [ -z "$(head -n 1 "$file")" ] || echo
      cat "$file"
    fi
  } >"$tmp"
  chmod --reference="$file" "$tmp"
  mv "$tmp" "$file"
}

check=false
[ "${1:-}" = "--check" ] && check=true
missing=0
while IFS= read -r -d '' file; do
  [ -f "$file" ] && [ ! -L "$file" ] || continue
  is_source "$file" || continue
  has_line "$file" && continue
  if $check; then
    echo "$file: no \"$line\" line at its top" >&2
    missing=$((missing + 1))
  else
    add_line "$file"
    echo "$file"
  fi
done < <(list_files)
if $check && [ "$missing" -gt 0 ]; then
  echo "$missing source(s) without the licence line; scripts/spdx.sh adds it" >&2
  exit 1
fi

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds DAWNCALL with its tests (installing what is missing) and runs the
# whole suite: once as built, once under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the profile loader's fuzz target.
#
# ./test.sh --quick is for the edit-test loop: it builds and runs the
# in-process tests alone, with no package installation, no end-to-end tests,
# no sanitizer pass and no fuzzing.  CI runs the whole suite.
#
# Both check the habits of the work since the branch point with main (or
# origin/main): changed C and C++ sources formatted as .clang-format says,
# commit subjects of at most 72 characters.  And both fail when a process
# that the tests started is still running once they are done.
#
# No test is run twice: a test that fails once has failed.
set -euo pipefail
cd "$(dirname "$0")"
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
export QT_QPA_PLATFORM=offscreen
# No test runs longer than this, whatever its own limit says.
ctest_limit=(--timeout 600)

# Every process the tests start inherits this mark, so that what is still
# running at the end can be found and named.
export DAWNCALL_TEST_RUN="$$.$(date +%s%N)"
check_leftovers() {
  local status=$?
  if ! python3 tests/e2e/leftovers.py "DAWNCALL_TEST_RUN=$DAWNCALL_TEST_RUN" --end; then
    echo "FAILED: the tests left the processes above running (now ended)" >&2
    [ "$status" -ne 0 ] || status=1
  fi
  exit "$status"
}
trap check_leftovers EXIT

# The commit the work started from: where HEAD left main.  On a fresh clone
# of main itself that is HEAD, and there is nothing of the work's own yet.
branch_point() {
  local ref
  for ref in ${DAWNCALL_BASE:-} origin/main main; do
    if git rev-parse -q --verify "$ref^{commit}" >/dev/null; then
      git merge-base "$ref" HEAD && return
    fi
  done
  return 1
}

check_habits() {
  if ! git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    echo "== habits: not a git checkout, nothing to compare with =="
    return
  fi
  local base
  if ! base=$(branch_point); then
    echo "FAILED: cannot find where HEAD left main or origin/main (in a shallow" \
         "clone, fetch main with its history; or name the branch point in DAWNCALL_BASE)" >&2
    return 1
  fi
  echo "== habits since $(git rev-parse --short "$base") =="
  local failed=0 files=()
  # Changed sources, committed or not; deleted ones have nothing to check.
  mapfile -t files < <(git diff --name-only --diff-filter=d "$base" -- \
                         '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
  if [ ${#files[@]} -gt 0 ]; then
    if ! command -v clang-format >/dev/null; then
      echo "FAILED: clang-format is not installed (scripts/setup.sh test installs it)" >&2
      failed=1
    elif ! clang-format --dry-run -Werror "${files[@]}"; then
      echo "FAILED: the sources above are not formatted as .clang-format says;" \
           "clang-format -i FILE mends them" >&2
      failed=1
    fi
  fi
  # Characters, not bytes: a subject may hold Japanese.
  local hash subject
  while read -r hash subject; do
    if [ "$(LC_ALL=C.UTF-8 bash -c 'echo ${#1}' - "$subject")" -gt 72 ]; then
      echo "FAILED: the subject of $hash is longer than 72 characters: $subject" >&2
      failed=1
    fi
  done < <(git log --format='%h %s' "$base..HEAD")
  return $failed
}

if [ "${1:-}" = --quick ]; then
  check_habits
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDAWNCALL_TESTS=ON >/dev/null
  cmake --build build -j "$jobs"
  ctest --test-dir build --output-on-failure -j "$jobs" -LE e2e "${ctest_limit[@]}"
  exit
elif [ $# -gt 0 ]; then
  echo "usage: ./test.sh [--quick]" >&2
  exit 2
fi

scripts/setup.sh test
check_habits

echo "== tests =="
ctest --test-dir build --output-on-failure -j "$jobs" -LE e2e "${ctest_limit[@]}"

echo "== end-to-end tests =="
# Each scenario runs an X server, a window manager and the program; half as
# many run side by side as there are cores.
e2e_jobs=$(( jobs > 3 ? jobs / 2 : 2 ))
ctest --test-dir build --output-on-failure -j "$e2e_jobs" -L e2e "${ctest_limit[@]}"

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer =="
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DDAWNCALL_SANITIZE=ON -DDAWNCALL_TESTS=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -LE e2e "${ctest_limit[@]}"

echo "== the profile's fuzz targets, lean and whole, for a bounded time =="
tests/reliability/fuzz/run.sh 60

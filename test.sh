#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds DAWNCALL with its tests (installing what is missing) and runs the
# whole suite: once as built, once under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the profile loader's fuzz target.
#
# ./test.sh --quick is for the edit-test loop: it builds and runs the
# in-process tests alone, with no package installation, no end-to-end tests,
# no sanitizer pass and no fuzzing.  CI runs the whole suite.
set -euo pipefail
cd "$(dirname "$0")"
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
export QT_QPA_PLATFORM=offscreen

if [ "${1:-}" = --quick ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDAWNCALL_TESTS=ON >/dev/null
  cmake --build build -j "$jobs"
  exec ctest --test-dir build --output-on-failure -j "$jobs" -LE e2e
elif [ $# -gt 0 ]; then
  echo "usage: ./test.sh [--quick]" >&2
  exit 2
fi

scripts/setup.sh test

echo "== tests =="
ctest --test-dir build --output-on-failure -j "$jobs" -LE e2e

echo "== end-to-end tests =="
# Each scenario runs an X server, a window manager and the program.  On a
# loaded machine a window manager now and then loses a key or a focus change
# that a person would simply repeat, so a failed scenario is run again, up to
# three times in all, with half as many side by side as there are cores.
e2e_jobs=$(( jobs > 3 ? jobs / 2 : 2 ))
ctest --test-dir build --output-on-failure -j "$e2e_jobs" -L e2e --repeat until-pass:3

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer =="
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DDAWNCALL_SANITIZE=ON -DDAWNCALL_TESTS=ON >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -LE e2e

echo "== the profile's fuzz targets, lean and whole, for a bounded time =="
tests/reliability/fuzz/run.sh 60

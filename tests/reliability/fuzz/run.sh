#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the profile's two fuzz targets with clang's libFuzzer and runs each
# for a bounded time from the seed corpus: the lean one (profile, sort, list
# text and save over files in memory, fast) for the first half of the time,
# the whole program's road (real files, a day of watch passes) for the
# second.  Each runs in several workers side by side; every worker of the
# whole-program target runs a copy of it in a folder of its own, since the
# profile file lies beside the executable.  A finding (a crash, a sanitizer
# report, a check that fails) ends the run with a failure and leaves the
# input that caused it in the findings folder.
# Usage: tests/reliability/fuzz/run.sh [seconds] [workers]   (default 60, 2)
# The build goes to build-fuzz/ beside the sources, or to $DAWNCALL_FUZZ_BUILD.
set -euo pipefail
seconds=${1:-60}
workers=${2:-2}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=${DAWNCALL_FUZZ_BUILD:-$root/build-fuzz}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DDAWNCALL_FUZZ=ON -DDAWNCALL_TESTS=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}"

# The corpora that the runs grow stay in the build; the seeds are left alone.
run=$build/fuzz-run
mkdir -p "$run/findings"
export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$here/lsan.supp
half=$(( (seconds + 1) / 2 ))

# target corpus-name: runs the workers of one target and waits for them all.
fuzz() {
  local target=$1 corpus=$run/corpus-$2 pids=() status=0
  mkdir -p "$corpus"
  for w in $(seq "$workers"); do
    local folder=$run/$2-worker-$w
    mkdir -p "$folder"
    cp "$build/$target" "$folder/"
    (cd "$folder" && exec "./$target" -max_total_time="$half" -timeout=30 -rss_limit_mb=4096 \
      -max_len=13400 -print_final_stats=1 -artifact_prefix="$run/findings/" "$corpus" "$here/corpus" \
      >"$folder/log" 2>&1) &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || status=$?
  done
  for w in $(seq "$workers"); do
    grep -h "stat::number_of_executed_units" "$run/$2-worker-$w/log" | sed "s/^/$2 worker $w: /" || true
  done
  return $status
}

status=0
fuzz profile_lean_fuzzer lean || status=$?
fuzz profile_fuzzer whole || status=$?
findings=$(find "$run/findings" -type f | wc -l)
echo "fuzzing: $findings finding(s) in $run/findings"
exit $status

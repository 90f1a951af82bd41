#!/usr/bin/env bash
# Builds the profile loader's fuzz target with clang's libFuzzer and runs it
# for a bounded time from the seed corpus.  A finding (a crash, a sanitizer
# report, a saved file that is not what the program holds) ends the run with
# a failure and leaves the input that caused it in the findings folder.
# Usage: tests/reliability/fuzz/run.sh [seconds]   (default 60)
# The build goes to build-fuzz/ beside the sources, or to $DAWNCALL_FUZZ_BUILD.
set -euo pipefail
seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=${DAWNCALL_FUZZ_BUILD:-$root/build-fuzz}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
  -DCMAKE_CXX_COMPILER=clang++ -DDAWNCALL_FUZZ=ON -DDAWNCALL_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"

# The corpus that the run grows stays in the build; the seeds are left alone.
run=$build/fuzz-run
mkdir -p "$run/corpus" "$run/findings"
export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$here/lsan.supp
status=0
"$build/profile_fuzzer" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$run/findings/" "$run/corpus" "$here/corpus" || status=$?
findings=$(find "$run/findings" -type f | wc -l)
echo "fuzzing: $findings finding(s) in $run/findings"
exit $status

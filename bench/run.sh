#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# DAWNCALL's performance next to a bare Qt program.  Installs what is
# missing (Debian packages), builds the program and the benchmarks in
# Release mode, starts an X server of its own and prints the table.
#
#   bench/run.sh [--build DIR] [--watch SECONDS] [--runs N] [--only PARTS] ...
#
# --build DIR    the Release build folder (default: build-bench beside bench/)
# --watch S      seconds of watching for the CPU figure (default 600)
# --runs N       start-ups of each program, for the medians (default 11)
# --only PARTS   some of startup,cpu,tick,launch,save (default all)
# --markdown F   also write the table to F
# Further options: python3 bench/bench.py --help.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(dirname "$here")
build=$source_dir/build-bench
args=()
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$2; shift 2 ;;
    --build=*) build=${1#--build=}; shift ;;
    *) args+=("$1"); shift ;;
  esac
done

packages=(cmake g++ make pkg-config qt6-base-dev libglib2.0-dev libxcb1-dev libxcb-res0-dev libfontconfig-dev
          fonts-ipafont-gothic googletest libgtest-dev
          libx11-dev valgrind xvfb openbox xdotool x11-utils fontconfig python3)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc 2>/dev/null || echo 2)
mkdir -p "$build"
log=$build/bench-build.log
echo "Building into $build" >&2
if ! { cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDAWNCALL_TESTS=ON -DDAWNCALL_BENCH=ON \
         -DDAWNCALL_SANITIZE=OFF &&
       cmake --build "$build" -j "$jobs" --target dawncall bench_baseline bench_painted bench_stamp \
         bench_tick_driver bench_launch_driver bench_save_driver bench_ping bench_slow_fsync; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
exec python3 "$here/bench.py" --build "$build" "${args[@]}"

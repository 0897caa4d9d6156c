#!/usr/bin/env bash
# Builds the plug-in, the tests and the benchmark, then runs every test with ctest.
# Window tests run under a virtual X server.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
build="$root/build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build"

cd "$build"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure

#!/usr/bin/env bash
# Builds the plug-in, its tests and the benchmark, a ThreadSanitizer build of the unit tests
# and the fuzz targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer), then runs every
# test, the instrumented runs included, in one ctest run. Window tests run under a virtual X server.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/build-env.sh"

tsan="$root/build-tsan"
cmake -S "$root" -B "$tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTILLMERE_SANITIZER=thread
cmake --build "$tsan" --target stillmere_tests

fuzz="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTILLMERE_FUZZ=ON -DSTILLMERE_BUILD_TESTS=OFF
cmake --build "$fuzz" --target StateBlockFuzzer NoiseProfileJsonFuzzer

build="$root/build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
      -DSTILLMERE_TSAN_TEST_BINARY="$tsan/tests/stillmere_tests" -DSTILLMERE_FUZZ_BUILD_DIR="$fuzz"
cmake --build "$build"

cd "$build"
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure -j "$(nproc)"

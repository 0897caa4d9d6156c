#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# in build-fuzz and runs each for a bounded time on its seed corpus from fuzz/corpus.
# Usage: scripts/fuzz.sh [seconds per fuzzer, default 60]
# Set STILLMERE_JUCE_DIR to use an unpacked JUCE elsewhere instead of third_party/JUCE.
# Exits non-zero when a fuzzer finds a crash, a sanitizer report or a failed check; the input
# that caused it is left in build-fuzz/artifacts/<fuzzer>/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"
fuzzers=(StateBlockFuzzer NoiseProfileJsonFuzzer)

juce_dir="${STILLMERE_JUCE_DIR:-}"
if [ -z "$juce_dir" ]; then
  "$root/scripts/setup.sh"
  juce_dir="$root/third_party/JUCE"
fi

export CC=clang CXX=clang++
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
build="$root/build-fuzz"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSTILLMERE_FUZZ=ON \
      -DSTILLMERE_BUILD_TESTS=OFF -DSTILLMERE_JUCE_DIR="$juce_dir" >/dev/null
cmake --build "$build" --target "${fuzzers[@]}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

status=0
summary=()
for fuzzer in "${fuzzers[@]}"; do
  corpus="$build/corpus/$fuzzer"
  artifacts="$build/artifacts/$fuzzer"
  log="$build/$fuzzer.log"
  mkdir -p "$corpus" "$artifacts"
  dictionary=()
  [ -f "$root/fuzz/$fuzzer.dict" ] && dictionary=(-dict="$root/fuzz/$fuzzer.dict")

  echo "fuzz: running $fuzzer for $seconds s"
  started=$(date +%s)
  # New inputs go to the build folder; the committed seeds are only read.
  if "$build/fuzz/$fuzzer" "$corpus" "$root/fuzz/corpus/$fuzzer" "${dictionary[@]}" \
       -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
       -artifact_prefix="$artifacts/" >"$log" 2>&1; then
    result="clean"
  else
    result="FAILED (see $log)"
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  summary+=("$fuzzer: $result, ${runs:-?} executions in $(( $(date +%s) - started )) s")
done

printf 'fuzz: %s\n' "${summary[@]}"
exit "$status"

#!/usr/bin/env bash
# Builds the Stillmere VST3 plug-in in Release and installs the bundle into ~/.vst3,
# where Linux VST3 hosts look for it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
build="$root/build-release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSTILLMERE_BUILD_TESTS=OFF
cmake --build "$build" --target Stillmere_VST3

bundle="$build/Stillmere_artefacts/Release/VST3/Stillmere.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Stillmere.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Stillmere.vst3"

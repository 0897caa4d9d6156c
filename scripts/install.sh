#!/usr/bin/env bash
# Builds the Stillmere VST3 plug-in in Release and installs the bundle into ~/.vst3,
# where Linux VST3 hosts look for it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/build-env.sh"

build="$root/build-release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DSTILLMERE_BUILD_TESTS=OFF
cmake --build "$build" --target Stillmere_VST3

bundle="$build/Stillmere_artefacts/Release/VST3/Stillmere.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Stillmere.vst3"
cp -R "$bundle" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/Stillmere.vst3"

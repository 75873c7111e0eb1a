#!/usr/bin/env bash
# Installs the dependencies, builds the plug-in and installs "Tovel v2.vst3" into ~/.vst3.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup-deps.sh
BUILD_DIR=build-install TOVEL_BUILD_TESTS=OFF tools/build.sh
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Tovel v2.vst3"
cp -R "build-install/Tovel2_artefacts/Release/VST3/Tovel v2.vst3" "$HOME/.vst3/"
echo "Installed: $HOME/.vst3/Tovel v2.vst3"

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

# The preset root as a user expects it: the default preset in Factory and an empty User folder.
# Files already there (a preset the user edited) are kept.
presets="$HOME/.local/share/Marrowfen/Tovel v2/Presets"
mkdir -p "$presets/User"
build-install/tovel_default_preset "$presets/Factory/Default.mf"
echo "Presets: $presets (Factory/Default.mf, User/)"

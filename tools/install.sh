#!/usr/bin/env bash
# Installs the dependencies, builds the plug-in and installs its VST3 bundle (MarrowfenTovel2.vst3)
# into ~/.vst3.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup-deps.sh
BUILD_DIR=build-install TOVEL_BUILD_TESTS=OFF tools/build.sh
. build-install/tovel-module.env
installed="$HOME/.vst3/$(basename "$TOVEL_VST3_BUNDLE")"
mkdir -p "$HOME/.vst3"
rm -rf "$installed"
cp -R "$TOVEL_VST3_BUNDLE" "$HOME/.vst3/"
# Earlier installs named the bundle after the plug-in; it holds the same plug-in (same class ids),
# which hosts would list twice.
rm -rf "$HOME/.vst3/Tovel v2.vst3"
echo "Installed: $installed"

# The preset root as a user expects it: the default preset in Factory and an empty User folder.
# Files already there (a preset the user edited) are kept.
presets="$HOME/.local/share/Marrowfen/Tovel v2/Presets"
mkdir -p "$presets/User"
build-install/tovel_default_preset "$presets/Factory/Default.mf"
echo "Presets: $presets (Factory/Default.mf, User/)"

#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Usage: tools/setup-deps.sh [extra packages...]
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config ccache juce-modules-source libgtest-dev libbenchmark-dev "$@")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Usage: tools/setup-deps.sh [extra packages...]
set -euo pipefail

# Everything the build compiles against or links, named here rather than left to arrive as some
# other package's dependency: the framework's X11 window system (Xext for shared-memory images,
# Xinerama, Xrandr, Xcursor), FreeType for its fonts, PNG, JPEG and zlib for its images and
# compressed streams, ALSA for the audio devices of the test host, and XComposite for the test
# host's window capture; patch applies the framework fixes (cmake/juce-vst3-wrapper.patch).
packages=(
    cmake ninja-build g++ pkg-config ccache patch
    juce-modules-source
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
    libfreetype-dev libpng-dev libjpeg-dev zlib1g-dev libasound2-dev
    libgtest-dev libbenchmark-dev
    "$@")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

# The setting goes through sudo as part of the command (sudo drops the caller's environment).
# Another apt or dpkg run (an unattended upgrade, a second script) holds the package lock for a
# while: wait for it rather than fail.
apt=(env DEBIAN_FRONTEND=noninteractive apt-get -qq -o DPkg::Lock::Timeout=600)
[ "$(id -u)" -eq 0 ] || apt=(sudo "${apt[@]}")

# Updating the package lists fails while another run holds their lock: try again for a while.
for attempt in 1 2 3 4 5 6; do
    "${apt[@]}" update && break
    [ "$attempt" -lt 6 ] || exit 1
    echo "apt-get update failed (attempt $attempt); retrying in 20 s" >&2
    sleep 20
done
"${apt[@]}" install -y --no-install-recommends "${missing[@]}" >/dev/null

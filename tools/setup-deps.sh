#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Usage: tools/setup-deps.sh [extra packages...]
#   tools/setup-deps.sh --pugixml-source DIR [extra packages...]
# also unpacks Debian's source package of the installed pugixml into DIR, for the Windows
# cross-build, which compiles that same release (see fetch_pugixml_source below).
set -euo pipefail

pugixml_source=
if [ "${1:-}" = --pugixml-source ]; then
    pugixml_source=${2:?--pugixml-source needs a folder}
    shift 2
    set -- dpkg-dev "$@"
fi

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
    libpugixml-dev
    libgtest-dev libbenchmark-dev
    "$@")

# Debian's source package of the installed pugixml, unpacked (with Debian's patches) into
# $pugixml_source. apt fetches it through a private source list made from this machine's own
# Debian archive entries, as deb-src, with private lists and cache, so the system's apt state stays
# as it was; apt checks every file against the archive's signed index, and dpkg-source checks the
# tarballs against the package description. Nothing is fetched when the folder already holds
# that version.
fetch_pugixml_source() {
    local dir=$1 version work entry
    version=$(dpkg-query -W -f='${source:Version}' libpugixml-dev)
    if [ -f "$dir/src/pugixml.cpp" ] && [ "$(cat "$dir/.tovel-version" 2>/dev/null)" = "$version" ]; then
        return 0
    fi
    work=$(mktemp -d)
    mkdir -p "$work/sources" "$work/lists/partial" "$work/cache/archives/partial"
    # One-line entries ("deb URI suite components") and deb822 entries ("Types: deb").
    for entry in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$entry" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$entry" >>"$work/tovel.list"
    done
    for entry in /etc/apt/sources.list.d/*.sources; do
        [ -f "$entry" ] && sed 's/^Types:.*/Types: deb-src/' "$entry" >"$work/sources/$(basename "$entry")"
    done
    local opts=(-o Dir::Etc::SourceList="$work/tovel.list" -o Dir::Etc::SourceParts="$work/sources"
                -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" -o Debug::NoLocking=1
                -o APT::Sandbox::User=root)
    touch "$work/tovel.list"
    apt-get -qq "${opts[@]}" update
    (cd "$work" && apt-get -qq "${opts[@]}" source --download-only "pugixml=$version")
    rm -rf "$dir"
    mkdir -p "$(dirname "$dir")"
    dpkg-source -x "$work"/pugixml_*.dsc "$work/unpacked" >/dev/null 2>&1
    mv "$work/unpacked" "$dir"
    echo "$version" >"$dir/.tovel-version"
    rm -rf "$work"
}

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
    [ -z "$pugixml_source" ] || fetch_pugixml_source "$pugixml_source"
    exit 0
fi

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
[ -z "$pugixml_source" ] || fetch_pugixml_source "$pugixml_source"

#!/usr/bin/env bash
# Cross-builds the 64-bit Windows VST3 module and the Windows test host with MinGW-w64 into
# BUILD_DIR (default: build-win). The Linux build (tools/build.sh) is untouched by this.
# Extra arguments go to CMake, e.g. -DTOVEL_AAX_SDK=/path/to/aax-sdk.
# JOBS limits the parallel compile jobs (default: all cores); TOVEL_WERROR=ON makes warnings in
# our own code errors.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build-win}
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$PWD"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# The XML parser is compiled from Debian's source of the release the Linux build uses.
tools/setup-deps.sh --pugixml-source "$build_dir/pugixml-source"

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/WindowsToolchain.cmake" \
    -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 \
    -DTOVEL_BUILD_TESTS=OFF -DTOVEL_WERROR="${TOVEL_WERROR:-OFF}" "${launcher[@]}" "$@"
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}"

#!/usr/bin/env bash
# Configures and builds the Linux VST3 module (and, unless TOVEL_BUILD_TESTS=OFF, the tests and
# tools) into BUILD_DIR (default: build). TOVEL_WERROR=ON makes warnings in our own code errors;
# JOBS limits the parallel compile jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${BUILD_DIR:-build}
launcher=()
if command -v ccache >/dev/null; then
    export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$PWD"
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DTOVEL_BUILD_TESTS="${TOVEL_BUILD_TESTS:-ON}" -DTOVEL_WERROR="${TOVEL_WERROR:-OFF}" "${launcher[@]}" "$@"
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}"

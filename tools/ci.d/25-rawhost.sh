#!/usr/bin/env bash
# CI stage: the raw-host table (tools/rawhost) against the module of the address and undefined
# behaviour sanitizer build: every careless call sequence in a process of its own, under a
# deadline, and any sanitizer report fails its sequence. The Release build runs the same table
# through ctest (RawHostSequences).
#
# Uses the sanitizer build of the sanitizer stage (ASAN_BUILD_DIR, default build-asan) when it
# is there; otherwise configures one with the same flags and builds only the module and the host.
# The editor sequence needs an X display: without DISPLAY a private Xvfb is started.
#   JOBS   build parallelism (default: number of cores)
set -euo pipefail
cd "$(dirname "$0")/../.."
. tools/common.sh

tools/setup-deps.sh clang clang-14 libclang-rt-14-dev xvfb

asan_dir=${ASAN_BUILD_DIR:-build-asan}
start=$(date +%s)
if [ ! -f "$asan_dir/CMakeCache.txt" ]; then
    launcher=()
    if command -v ccache >/dev/null; then
        export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$PWD"
        launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    # The sanitizer runtime is a shared library that the module and the host link against.
    rt_dir=$(dirname "$(clang++ -print-file-name=libclang_rt.asan-x86_64.so)")
    san="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
    link="$san -shared-libsan -Wl,-rpath,$rt_dir"
    cmake -S . -B "$asan_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DCMAKE_C_FLAGS="$san" -DCMAKE_CXX_FLAGS="$san" \
        -DCMAKE_EXE_LINKER_FLAGS="$link" -DCMAKE_SHARED_LINKER_FLAGS="$link" -DCMAKE_MODULE_LINKER_FLAGS="$link" \
        -DTOVEL_WERROR="${TOVEL_WERROR:-OFF}" >/dev/null
fi
cmake --build "$asan_dir" -j "${JOBS:-$(nproc)}" --target Tovel2_VST3 tovel_rawhost
echo "sanitizer module and raw host: $(( $(date +%s) - start )) s"

private_display_pid=
trap '[ -z "$private_display_pid" ] || kill "$private_display_pid" 2>/dev/null || true' EXIT
if [ -z "${DISPLAY:-}" ]; then
    start_private_display || echo "no X display: the editor sequence skips"
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/fuzz/lsan.supp:print_suppressions=0

. "$asan_dir/tovel-module.env"
status=0
# The host prints its own count line.
"$asan_dir/tools/rawhost/tovel_rawhost" "$TOVEL_VST3_MODULE" --label "raw-host call sequences, sanitizer build" || status=$?

stage_done
exit $status

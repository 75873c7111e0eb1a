#!/usr/bin/env bash
# CI stage: the raw-host table (tools/rawhost) against the module of the address and undefined
# behaviour sanitizer build: every careless call sequence in a process of its own, under a
# deadline, and any sanitizer report fails its sequence. The Release build runs the same table
# through ctest (RawHostSequences).
#
# Uses the sanitizer build of the sanitizer stage (ASAN_BUILD_DIR, default build-asan) when it
# is there; otherwise configures it as that stage does and builds only the module and the host.
# The editor sequence needs an X display: without DISPLAY a private Xvfb is started.
#   JOBS   build parallelism (default: number of cores)
set -euo pipefail
cd "$(dirname "$0")/../.."
. tools/common.sh

tools/setup-deps.sh clang clang-14 libclang-rt-14-dev xvfb

asan_dir=${ASAN_BUILD_DIR:-build-asan}
start=$(date +%s)
[ -f "$asan_dir/CMakeCache.txt" ] || configure_asan_build "$asan_dir"
cmake --build "$asan_dir" -j "${JOBS:-$(nproc)}" --target Tovel2_VST3 tovel_rawhost
echo "sanitizer module and raw host: $(( $(date +%s) - start )) s"

private_display_pid=
trap '[ -z "$private_display_pid" ] || kill "$private_display_pid" 2>/dev/null || true' EXIT
if [ -z "${DISPLAY:-}" ]; then
    start_private_display || echo "no X display: the editor sequence skips"
fi

export_sanitizer_options

. "$asan_dir/tovel-module.env"
status=0
# The host prints its own count line.
"$asan_dir/tools/rawhost/tovel_rawhost" "$TOVEL_VST3_MODULE" --label "raw-host call sequences, sanitizer build" || status=$?

stage_done
exit $status

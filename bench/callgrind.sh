#!/usr/bin/env bash
# Instructions per frame of the audio callback under callgrind, for each layout (2 s of audio at
# 48 kHz in 512-sample blocks, the set-up and the first block not counted).
#   bench/callgrind.sh [build-dir]
set -euo pipefail
build=${1:-build}
driver="$build/bench/tovel_instruction_driver"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf '%-16s %14s %10s %16s\n' layout instructions frames "per frame"
for layout in stereo-separate stereo-link mono; do
    frames=$(valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/$layout.out" \
        "$driver" "$layout" 2>/dev/null)
    total=$(awk '/^(summary|totals):/ { print $2; exit }' "$out/$layout.out")
    awk -v l="$layout" -v t="$total" -v f="$frames" 'BEGIN { printf "%-16s %14d %10d %16.2f\n", l, t, f, t / f }'
done

#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup-deps.sh xvfb xauth

tools/build.sh

# Editor tests need an X display; start a private one when there is none.
if [ -z "${DISPLAY:-}" ]; then
    Xvfb :97 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
    export DISPLAY=:97
    sleep 1
fi

ctest --test-dir build --output-on-failure -j "$(nproc)"

# Further stages (sanitizers, fuzzing, the Windows module, real hosts), one script each, in order.
for stage in tools/ci.d/*.sh; do
    [ -e "$stage" ] || continue
    echo "== $stage"
    bash "$stage"
done

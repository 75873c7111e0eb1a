#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs the whole test suite: the unit and bundle
# tests, then the further stages in tools/ci.d (sanitizers, fuzzing, the Windows module, real
# hosts). Ends with one line that counts every check of every stage.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup-deps.sh xvfb xauth

tools/build.sh

# Editor tests need an X display; start a private one when there is none.
if [ -z "${DISPLAY:-}" ]; then
    display=:$((90 + RANDOM % 800))
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
    export DISPLAY=$display
    sleep 1
fi

logs=$(mktemp -d)
passed=0
failed=0

# Runs one step, showing its output, and adds the checks it reports to the totals: ctest's
# "... tests failed out of N" and the "N passed, N failed" lines of the other stages.
run_step() {
    local log="$logs/step$(( ${step_count:-0} ))"
    step_count=$(( ${step_count:-0} + 1 ))
    local rc=0
    "$@" 2>&1 | tee "$log" || rc=$?
    local p f
    while read -r f p; do
        passed=$((passed + p - f)); failed=$((failed + f))
    done < <(sed -n 's/.* \([0-9][0-9]*\) tests failed out of \([0-9][0-9]*\)$/\1 \2/p' "$log")
    while read -r p f; do
        passed=$((passed + p)); failed=$((failed + f))
    done < <(sed -n 's/^\([0-9][0-9]*\) passed, \([0-9][0-9]*\) failed.*$/\1 \2/p' "$log")
    if [ "$rc" -ne 0 ]; then
        echo "$passed passed, $((failed > 0 ? failed : 1)) failed"
        exit "$rc"
    fi
}

run_step ctest --test-dir build --output-on-failure -j "$(nproc)"

for stage in tools/ci.d/*.sh; do
    [ -e "$stage" ] || continue
    echo "== $stage"
    run_step bash "$stage"
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]

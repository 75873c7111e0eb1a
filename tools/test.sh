#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs the whole test suite: the build (warnings
# are errors in our own code), the unit, window and bundle tests, then the further stages in
# tools/ci.d (sanitizers, fuzzing, the Windows module, a real host). Every stage runs, whatever
# the ones before it did. Ends with one line that counts the checks passed, failed and skipped,
# per stage and in total, and exits non-zero when any check failed or any stage did not finish.
set -uo pipefail
cd "$(dirname "$0")/.."
. tools/common.sh

# In CI a warning in our own code is an error, in every build of every stage.
export TOVEL_WERROR=ON

results=$(mktemp -d)
private_display_pid=
trap '[ -z "$private_display_pid" ] || kill "$private_display_pid" 2>/dev/null; rm -rf "$results"' EXIT

stages=()
declare -A stage_passed stage_failed stage_skipped stage_note stage_groups

# Runs one stage, showing its output, and adds up the count lines it printed (report_counts in
# tools/common.sh; programs under Wine end their lines with CR LF). A stage that did not reach
# its end (stage_done), fails without having reported a failure or reported no check at all did
# not finish: it is named and counted as one more failure.
run_stage() {
    local name=$1 log="$results/$1.log" rc p f s label
    shift
    echo "== $name"
    "$@" 2>&1 | tee "$log"
    rc=${PIPESTATUS[0]}
    stages+=("$name")
    stage_passed[$name]=0 stage_failed[$name]=0 stage_skipped[$name]=0 stage_note[$name]= stage_groups[$name]=0
    while IFS='|' read -r p f s label; do
        stage_passed[$name]=$((stage_passed[$name] + p))
        stage_failed[$name]=$((stage_failed[$name] + f))
        stage_skipped[$name]=$((stage_skipped[$name] + s))
        stage_groups[$name]=$((stage_groups[$name] + 1))
        stage_note[$name]+="${stage_note[$name]:+, }$label $p/$f/$s"
    done < <(tr -d '\r' <"$log" | sed -n 's/^\([0-9][0-9]*\) passed, \([0-9][0-9]*\) failed, \([0-9][0-9]*\) skipped (\(.*\))$/\1|\2|\3|\4/p')
    if ! grep -qx '== stage done' "$log" || { [ "$rc" -ne 0 ] && [ "${stage_failed[$name]}" -eq 0 ]; } \
        || [ "${stage_groups[$name]}" -eq 0 ]; then
        stage_failed[$name]=$((stage_failed[$name] + 1))
        stage_groups[$name]=$((stage_groups[$name] + 1))
        stage_note[$name]+="${stage_note[$name]:+, }DID NOT FINISH (exit $rc)"
    fi
}

build_stage() {
    tools/setup-deps.sh xvfb xauth || return
    local rc=0
    tools/build.sh || rc=$?
    report_counts $((rc == 0)) $((rc != 0)) 0 "build, warnings as errors"
    stage_done
    return $rc
}

test_stage() {
    [ -z "$display_note" ] || echo "$display_note"
    ctest --test-dir build --output-on-failure -j "${JOBS:-$(nproc)}" --output-junit "$results/tests.xml"
    local rc=$?
    report_junit "$results/tests.xml" "tests" || rc=1
    stage_done
    return $rc
}

run_stage build build_stage

# The window tests need an X display; without one (and no Xvfb to start) they skip.
display_note=
if [ -z "${DISPLAY:-}" ] && ! start_private_display; then
    display_note="no X display: the window tests skip"
fi

run_stage tests test_stage
for stage in tools/ci.d/*.sh; do
    [ -e "$stage" ] || continue
    run_stage "$(basename "$stage" .sh)" bash "$stage"
done

total_passed=0 total_failed=0 total_skipped=0 line=
echo "== summary (passed/failed/skipped)"
for name in "${stages[@]}"; do
    echo "$name: ${stage_note[$name]}"
    total_passed=$((total_passed + stage_passed[$name]))
    total_failed=$((total_failed + stage_failed[$name]))
    total_skipped=$((total_skipped + stage_skipped[$name]))
    line+="; $name ${stage_passed[$name]} passed, ${stage_failed[$name]} failed, ${stage_skipped[$name]} skipped"
    if [ "${stage_groups[$name]}" -gt 1 ] || [[ "${stage_note[$name]}" == *"DID NOT FINISH"* ]]; then
        line+=" [${stage_note[$name]}]"
    fi
done
echo "total $total_passed passed, $total_failed failed, $total_skipped skipped$line"
[ "$total_failed" -eq 0 ]

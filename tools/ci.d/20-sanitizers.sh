#!/usr/bin/env bash
# CI stage: one clang build with AddressSanitizer and UndefinedBehaviorSanitizer (and libFuzzer
# coverage) that runs the whole test suite, fuzzes the saved state, preset loading, the settings
# file and the reader alone for a bounded time, and runs the state tests (with the preset-path
# race) under ThreadSanitizer.
#
#   FUZZ_SECONDS   time per fuzz target (default 60)
#   FUZZ_WORKERS   processes per fuzz target (default 1; more runs libFuzzer's fork mode). Inputs
#                  are at most 8 KiB, except that a target with two workers or more gives one of
#                  them inputs up to 1 MiB (the caps of presets and states), so that faults
#                  that need size can show
#   PARSER_FUZZ_WORKERS  processes for the in-memory parser target (default: FUZZ_WORKERS if set,
#                  else half the cores: it is the fast one, and a minute of it should cover millions)
#   JOBS           build and test parallelism (default: number of cores)
#
# Any sanitizer report, crash, failed check or failed test fails the stage.
set -euo pipefail
cd "$(dirname "$0")/../.."
. tools/common.sh

tools/setup-deps.sh clang clang-14 libclang-rt-14-dev

jobs=${JOBS:-$(nproc)}
fuzz_seconds=${FUZZ_SECONDS:-60}
fuzz_workers=${FUZZ_WORKERS:-1}
parser_fuzz_workers=${PARSER_FUZZ_WORKERS:-${FUZZ_WORKERS:-$(( jobs / 2 > 1 ? jobs / 2 : 1 ))}}
asan_dir=${ASAN_BUILD_DIR:-build-asan}
tsan_dir=${TSAN_BUILD_DIR:-build-tsan}

configure_asan_build "$asan_dir"

# ThreadSanitizer only for the state tests (with the preset-path race): the plug-in's library and
# one small test program, no module and no host tool.
tsan="-fsanitize=thread -fno-omit-frame-pointer"
configure_clang_build "$tsan_dir" "$tsan" "$tsan" -DTOVEL_FUZZ=ON -DTOVEL_BUILD_TESTS=OFF

# Both builds at once: each ends on one long unit (the framework's GUI module), so together they
# keep the cores busy better than one after the other.
start=$(date +%s)
cmake --build "$tsan_dir" -j "$jobs" --target tovel_race_tests >"$tsan_dir/build.log" 2>&1 &
tsan_build=$!
# Everything, so that every test program ctest knows of is there (and the fuzz targets and corpus).
cmake --build "$asan_dir" -j "$jobs"
echo "address/undefined sanitizer build: $(( $(date +%s) - start )) s"
if ! wait $tsan_build; then
    tail -40 "$tsan_dir/build.log"
    echo "thread sanitizer build FAILED"
    exit 1
fi
echo "both sanitizer builds: $(( $(date +%s) - start )) s"

export_sanitizer_options

# The fuzzers run beside the test suite; each gets its own home folder and working corpus.
start=$(date +%s)
fuzz_dir=$asan_dir/fuzz-run
rm -rf "$fuzz_dir"
pids=()
declare -A big_pids=()
fuzz_targets=(state preset settings parser)
workers_of() { if [ "$1" = parser ]; then echo "$parser_fuzz_workers"; else echo "$fuzz_workers"; fi; }
# One libFuzzer run: target, worker count, largest input, log name.
fuzz_run() {
    local target=$1 workers=$2 max_len=$3 log=$4 fork=()
    [ "$workers" -gt 1 ] && fork=(-fork="$workers" -ignore_crashes=0)
    cd "$fuzz_dir/$target"
    HOME=$PWD/home "$OLDPWD/$asan_dir/tests/fuzz/tovel_fuzz_$target" "${fork[@]}" \
        -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
        -dict="$OLDPWD/tests/fuzz/tovel.dict" -artifact_prefix=crashes/ -print_final_stats=1 \
        corpus "$OLDPWD/$asan_dir/tests/fuzz/seeds/$target" >"$log" 2>&1
}
for target in "${fuzz_targets[@]}"; do
    workers=$(workers_of "$target")
    mkdir -p "$fuzz_dir/$target/home" "$fuzz_dir/$target/corpus" "$fuzz_dir/$target/crashes"
    if [ "$workers" -gt 1 ]; then
        ( fuzz_run "$target" $((workers - 1)) 8192 log.txt ) &
        pids+=($!)
        ( fuzz_run "$target" 1 1048576 log-large.txt ) &
        big_pids[$target]=$!
    else
        ( fuzz_run "$target" 1 8192 log.txt ) &
        pids+=($!)
    fi
done

status=0
test_jobs=$(( jobs > 4 ? jobs - 2 : jobs ))
rm -f "$asan_dir/junit.xml" "$tsan_dir/race-tests.xml"
ctest --test-dir "$asan_dir" --output-on-failure -j "$test_jobs" --output-junit "$PWD/$asan_dir/junit.xml" || status=1
report_junit "$asan_dir/junit.xml" "tests in the address+undefined sanitizer build" || status=1

# ThreadSanitizer: restores on a host thread while the message thread reads the preset path.
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 "$tsan_dir/tests/fuzz/tovel_race_tests" \
    --gtest_output="xml:$tsan_dir/race-tests.xml" || status=1
report_junit "$tsan_dir/race-tests.xml" "tests in the thread sanitizer build" || status=1

fuzz_passed=0
for i in "${!fuzz_targets[@]}"; do
    target=${fuzz_targets[$i]}
    rc=0
    wait "${pids[$i]}" || rc=$?
    if [ -n "${big_pids[$target]:-}" ] && ! wait "${big_pids[$target]}"; then
        rc=1
        echo "fuzz $target with inputs up to 1 MiB FAILED; log follows"
        tail -60 "$fuzz_dir/$target/log-large.txt"
    fi
    if [ $rc -eq 0 ]; then
        fuzz_passed=$((fuzz_passed + 1))
        # One process prints its final count; fork mode only its progress lines ("#N: ...").
        runs=$( { grep -o 'stat::number_of_executed_units: [0-9]*' "$fuzz_dir/$target/log.txt" || true; } | tail -1 | awk '{print $2}')
        [ -n "$runs" ] || runs=$( { grep -o '^#[0-9]*' "$fuzz_dir/$target/log.txt" || true; } | tail -1 | tr -d '#')
        large=
        [ -z "${big_pids[$target]:-}" ] || large=" (one of them with inputs up to 1 MiB)"
        echo "fuzz $target: ${runs:-?} inputs in ${fuzz_seconds} s with $(workers_of "$target") worker(s)$large, corpus $(ls "$fuzz_dir/$target/corpus" | wc -l) files"
    else
        echo "fuzz $target FAILED; log follows, crash inputs in $fuzz_dir/$target/crashes"
        tail -60 "$fuzz_dir/$target/log.txt"
        status=1
    fi
done
echo "tests and fuzzing: $(( $(date +%s) - start )) s"
report_counts $fuzz_passed $(( ${#fuzz_targets[@]} - fuzz_passed )) 0 "fuzz targets: ${fuzz_targets[*]}"

stage_done
exit $status

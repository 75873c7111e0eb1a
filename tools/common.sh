# Shell functions shared by tools/test.sh, the stages in tools/ci.d and tools/winhost/run.sh.
# Source it; it sets no options of its own.

# Starts a private Xvfb and exports DISPLAY. The server picks a free display number itself and
# writes it back once it accepts connections (-displayfd), so the number collides with no other
# display and the first client never comes before the server listens. Sets private_display_pid,
# which the caller stops when it is done. Returns 1, with DISPLAY untouched, when there is no
# Xvfb or it does not come up within 30 s.
start_private_display() {
    private_display_pid=
    command -v Xvfb >/dev/null || return 1
    local dir number=
    dir=$(mktemp -d) || return 1
    mkfifo "$dir/number"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/number" >/dev/null 2>&1 &
    private_display_pid=$!
    read -r -t 30 number <"$dir/number" || true
    rm -rf "$dir"
    if ! [[ "$number" =~ ^[0-9]+$ ]]; then
        kill "$private_display_pid" 2>/dev/null || true
        private_display_pid=
        return 1
    fi
    export DISPLAY=:$number
}

# The line a stage prints for each group of checks, which tools/test.sh adds up:
#   report_counts PASSED FAILED SKIPPED LABEL
report_counts() {
    echo "$1 passed, $2 failed, $3 skipped ($4)"
}

# The last line of every stage: tools/test.sh counts a stage that never printed it as one that
# did not finish (a crash, a failed command under set -e), whatever it had reported until then.
stage_done() {
    echo "== stage done"
}

# Counts the test cases of a JUnit file written by ctest (--output-junit) or Google Test
# (--gtest_output=xml) and prints them as report_counts does. A test counts as skipped only when
# it skipped itself (ctest's SKIP_REGULAR_EXPRESSION or SKIP_RETURN_CODE, GTEST_SKIP) or was
# disabled; one that ctest could not start (a missing program) is a failure, although ctest's
# own totals count it as skipped. Without a readable file it reports one failure and returns 1.
#   report_junit FILE LABEL
report_junit() {
    local counts
    if [ -s "$1" ] && counts=$(tr '\n\t' '  ' <"$1" | grep -o '<testcase [^>]*>\|<failure\|<error\|<skipped [^>]*>' | awk '
            function attr(name) { return match($0, " " name "=\"[^\"]*\"") ? substr($0, RSTART + length(name) + 3, RLENGTH - length(name) - 4) : "" }
            function flush() {
                if (!open) return
                if (failure) failed++
                else if (result == "skipped" || result == "suppressed" || status == "disabled" || reason ~ /^SKIP_(REGULAR_EXPRESSION_MATCHED|RETURN_CODE)/) skipped++
                else if (status == "run") passed++
                else failed++
                open = 0
            }
            /^<testcase / { flush(); open = 1; failure = 0; status = attr("status"); result = attr("result"); reason = "" }
            /^<(failure|error)/ { failure = 1 }
            /^<skipped / { reason = attr("message") }
            END { flush(); if (passed + failed + skipped == 0) exit 1; print passed + 0, failed + 0, skipped + 0 }'); then
        # shellcheck disable=SC2086
        report_counts $counts "$2"
    else
        echo "no test results in ${1}" >&2
        report_counts 0 1 0 "$2: no results"
        return 1
    fi
}

# The clang builds of the sanitizer stages (tools/ci.d/20-sanitizers.sh, 25-rawhost.sh). RelWithDebInfo
# with our own flags: JUCE adds -O3 to Release and -O0 to Debug, both slow here.
#   configure_clang_build DIR COMPILE_FLAGS LINK_FLAGS [CMAKE ARGUMENTS...]
configure_clang_build() {
    local dir=$1 flags=$2 link=$3 launcher=()
    shift 3
    if command -v ccache >/dev/null; then
        export CCACHE_SLOPPINESS=time_macros CCACHE_BASEDIR="$PWD"
        launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="$link" -DCMAKE_SHARED_LINKER_FLAGS="$link" -DCMAKE_MODULE_LINKER_FLAGS="$link" \
        -DTOVEL_WERROR="${TOVEL_WERROR:-OFF}" "$@" >/dev/null
}

# The address and undefined behaviour sanitizer build, with libFuzzer coverage and the fuzz
# targets, whichever stage configures it first. The VST3 module is linked with --no-undefined,
# so the sanitizer runtime must be a shared library that the module (and every program) links
# against, rather than one built into each program.
#   configure_asan_build DIR
configure_asan_build() {
    local rt_dir san="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
    rt_dir=$(dirname "$(clang++ -print-file-name=libclang_rt.asan-x86_64.so)")
    configure_clang_build "$1" "$san -fsanitize=fuzzer-no-link" "$san -shared-libsan -Wl,-rpath,$rt_dir" -DTOVEL_FUZZ=ON
}

# What a sanitizer report does at run time: any report ends the program with a failure.
export_sanitizer_options() {
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS=suppressions=$PWD/tests/fuzz/lsan.supp:print_suppressions=0
}

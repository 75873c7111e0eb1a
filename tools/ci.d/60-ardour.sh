#!/usr/bin/env bash
# CI stage: the plug-in in a real host. Ardour 7 (Debian's) runs headless through its Lua session
# tool on the Dummy backend: one process makes a session with Tovel v2 on a stereo track, changes
# every parameter and saves; a new process reopens the session, checks that every value came back
# and that audio runs through the plug-in. A third process puts the plug-in on a mono track with
# strict I/O and checks its output against the track's dry signal. Everything Ardour writes stays
# in a temporary home.
#
#   BUILD_DIR   the build holding the VST3 bundle (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
. tools/common.sh

start=$(date +%s)
tools/setup-deps.sh ardour
echo "ardour install: $(( $(date +%s) - start )) s"

env_file=${BUILD_DIR:-build}/tovel-module.env
[ -f "$env_file" ] || { echo "no build in ${BUILD_DIR:-build}; build first"; exit 1; }
. "$env_file"
bundle=$TOVEL_VST3_BUNDLE
[ -d "$bundle" ] || { echo "no VST3 bundle at $bundle; build first"; exit 1; }

work=$(mktemp -d /tmp/tovel-ardour-XXXXXX)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache \
       XDG_DATA_HOME=$work/home/.local/share XDG_STATE_HOME=$work/home/.local/state \
       XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME/.vst3" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

# Ardour looks for VST3 bundles in ~/.vst3 and, in its session tool, only takes those its scanner
# has indexed before. The scanner keys its cache by the bundle's absolute path and accepts the cache
# only when it is not older than the module, to the nanosecond; the cache file's time is whole
# seconds, so the module gets a whole-second time first.
cp -r "$bundle" "$HOME/.vst3/"
installed="$HOME/.vst3/$(basename "$bundle")"
touch -d "@$(( $(date +%s) - 60 ))" "$installed/Contents/x86_64-linux/$(basename "$TOVEL_VST3_MODULE")"
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$installed"
ls "$XDG_CACHE_HOME"/ardour7/vst/*.v3i >/dev/null

# A run passes when ardour7-lua exits 0 and left its verdict file (tests/ardour/session.lua),
# which it writes after closing the session: a crash while saving or shutting down fails it.
# Its output is shown, not parsed.
run() {
    local mode=$1 session=${2:-session} rc=0
    rm -f "$work/values.txt.$mode"
    # A hung engine must not hang CI.
    timeout 120 ardour7-lua "$root/tests/ardour/session.lua" "$mode" "$work/$session" Tovel "$work/values.txt" \
        >"$work/$mode.log" 2>&1 || rc=$?
    grep -v 'MIDI buffer of size\|call-slot\|dispatch of call slot' "$work/$mode.log" || true
    if [ $rc -ne 0 ]; then
        echo "ardour7-lua $mode exited with status $rc"
        return 1
    fi
    [ "$(cat "$work/values.txt.$mode" 2>/dev/null)" = OK ] || { echo "ardour7-lua $mode left no verdict"; return 1; }
}

# What the saved session holds: the whole document, and the plug-in on the track with its own
# state, as the plug-in wrote it, with the values that the first run set.
check_saved_session() {
    local file=$work/session/Tovel.ardour chunk state
    [ -f "$file" ] || { echo "no session file $file"; return 1; }
    [ "$(tail -n 1 "$file")" = "</Session>" ] || { echo "the session file ends early"; return 1; }
    grep -q '<Processor [^>]*name="Tovel v2"[^>]*type="vst3"' "$file" || { echo "the plug-in is not in the session"; return 1; }
    chunk=$(sed -n 's:.*<chunk>\([A-Za-z0-9+/=]*\)</chunk>.*:\1:p' "$file" | head -1)
    state=$(printf '%s' "$chunk" | base64 -d 2>/dev/null | tr -d '\0' | grep -ao '<Marrowfen .*</Marrowfen>') \
        || { echo "the session holds no state of the plug-in"; return 1; }
    local expected="Direction=2.0 Envelope=75.75 Mix=50.0 Mode=0.0 Probability=75.0 Repeats=28.0 Size=65.625 Stereo=1.0"
    local got
    got=$(grep -o '<PARAM id="[A-Za-z]*" value="[^"]*"' <<<"$state" | sed 's/<PARAM id="\(.*\)" value="\(.*\)"/\1=\2/' | sort | tr '\n' ' ')
    [ "${got% }" = "$expected" ] || { echo "the plug-in's saved values are \"${got% }\", not \"$expected\""; return 1; }
    echo "saved session: complete, with the plug-in's state ($expected)"
}

start=$(date +%s)
status=0
passed=0
failed=0
if run create && check_saved_session; then
    passed=$((passed + 1))
    if run check; then passed=$((passed + 1)); else failed=$((failed + 1)); status=1; fi
else
    # Without a saved session there is nothing to reopen.
    failed=$((failed + 2))
    status=1
fi
if run mono mono-session; then passed=$((passed + 1)); else failed=$((failed + 1)); status=1; fi
echo "ardour session test: $(( $(date +%s) - start )) s"

[ $status -eq 0 ] || echo "Ardour session test FAILED"
report_counts $passed $failed 0 "Ardour: session saved, session reopened, mono track with strict I/O"
stage_done
exit $status

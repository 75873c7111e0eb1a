#!/usr/bin/env bash
# CI stage: the plug-in in a real host. Ardour 7 (Debian's) runs headless through its Lua session
# tool on the Dummy backend: one process makes a session with Tovel v2 on a stereo track, changes
# every parameter and saves; a new process reopens the session, checks that every value came back
# and that audio runs through the plug-in. Everything Ardour writes stays in a temporary home.
#
#   BUILD_DIR   the build holding the VST3 bundle (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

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

start=$(date +%s)
status=0
passed=0
failed=0
run() {
    # A hung engine must not hang CI.
    timeout 120 ardour7-lua "$root/tests/ardour/session.lua" "$@" "$work/session" Tovel "$work/values.txt" \
        >"$work/$1.log" 2>&1 || true
    grep -v 'MIDI buffer of size\|call-slot\|dispatch of call slot' "$work/$1.log" || true
    if grep -q '^RESULT OK' "$work/$1.log"; then passed=$((passed + 1)); else failed=$((failed + 1)); status=1; fi
}
run create
if [ $status -eq 0 ]; then run check; else failed=$((failed + 1)); fi
echo "ardour session test: $(( $(date +%s) - start )) s"

[ $status -eq 0 ] || echo "Ardour session test FAILED"
echo "$passed passed, $failed failed (Ardour: session saved, session reopened)"
exit $status

#!/usr/bin/env bash
# Runs the Windows test host under Wine against the Windows VST3 module of BUILD_DIR
# (default: build-win). Wine gets a throwaway prefix inside the build folder, no debug output,
# and no .NET or Gecko installers. The editor check needs an X display: without DISPLAY, a
# private Xvfb is started when there is one.
set -euo pipefail
cd "$(dirname "$0")/../.."
. tools/common.sh

build_dir=$(realpath "${BUILD_DIR:-build-win}")
[ -f "$build_dir/tovel-module.env" ] || { echo "no Windows build in $build_dir (run tools/build-windows.sh)" >&2; exit 1; }
. "$build_dir/tovel-module.env"
module=$TOVEL_VST3_MODULE
host="$build_dir/tools/winhost/tovel_winhost.exe"
[ -f "$module" ] || { echo "no Windows module at $module (run tools/build-windows.sh)" >&2; exit 1; }
[ -f "$host" ] || { echo "no test host at $host" >&2; exit 1; }

export WINEPREFIX="$build_dir/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
rm -rf "$WINEPREFIX"
mkdir -p "$WINEPREFIX"

wine=wine
[ -x /usr/lib/wine/wine64 ] && wine=/usr/lib/wine/wine64

private_display_pid=
cleanup() {
    wineserver -k 2>/dev/null || true
    [ -z "$private_display_pid" ] || kill "$private_display_pid" 2>/dev/null || true
    rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
    start_private_display || echo "no X display: the editor check skips"
fi

status=0
"$wine" "$host" "$(winepath -w "$module" 2>/dev/null)" || status=$?
exit $status

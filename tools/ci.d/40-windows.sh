#!/usr/bin/env bash
# CI stage: cross-builds the 64-bit Windows VST3 module with MinGW-w64 and runs the Windows test
# host against it under Wine (factory, classes, exports, version resource, audio).
set -euo pipefail
cd "$(dirname "$0")/../.."
. tools/common.sh

start=$(date +%s)
tools/setup-deps.sh g++-mingw-w64-x86-64 libz-mingw-w64-dev wine wine64 xvfb
installed=$(date +%s)

BUILD_DIR=build-win tools/build-windows.sh
built=$(date +%s)

# The host prints its own count line.
status=0
BUILD_DIR=build-win tools/winhost/run.sh || status=$?
done_at=$(date +%s)

echo "Windows stage: packages $((installed - start)) s, build $((built - installed)) s, Wine checks $((done_at - built)) s"
stage_done
exit $status

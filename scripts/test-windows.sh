#!/usr/bin/env bash
# Builds for Windows (scripts/build-windows.sh, with the same arguments) and
# runs the Windows tests under wine through CTest. Wine's prefix, made the
# first time (half a minute), is made while the build runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/job-count.sh"
build=${BUILD_DIR:-$root/build-windows}
started=$SECONDS
phase() { echo "== $1 (at $((SECONDS - started)) s)"; }

phase "libraries, tools for this machine, configure"
CONFIGURE_ONLY=1 BUILD_DIR=$build "$root/scripts/build-windows.sh" "$@"

phase "build, with wine's start beside it"
(cd "$build" && nice -n 10 ctest -R '^wine\.start$' --output-on-failure >"$build/wine-start.log" 2>&1) &
wine_start=$!
BUILD_DIR=$build "$root/scripts/build-windows.sh" "$@"
wait "$wine_start" || { cat "$build/wine-start.log"; exit 1; }

phase "tests under wine"
failed=0
(cd "$build" && ctest --output-on-failure -j"$(jobs_up_to 2)" --timeout 300) || failed=1
phase done
[[ $failed -eq 0 ]]

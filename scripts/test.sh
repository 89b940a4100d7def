#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every
# test through CTest; then runs the core's tests once more under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

build=${BUILD_DIR:-$root/build-test}
BUILD_DIR=$build "$root/scripts/build.sh" -DWERROR=ON
(cd "$build" && ctest --output-on-failure -j2 --timeout 600)

sanitized=${SANITIZE_BUILD_DIR:-$root/build-sanitize}
BUILD_DIR=$sanitized "$root/scripts/build.sh" -DWERROR=ON -DSANITIZE=ON -DBUILD_UI=OFF -DBUILD_BENCHMARKS=OFF
(cd "$sanitized" && ctest --output-on-failure -j2 --timeout 600)

#!/usr/bin/env bash
# Builds for 64-bit Windows into build-windows/ (or $BUILD_DIR), cross
# compiled with MinGW-w64. Extra arguments go to the CMake configure step,
# as for scripts/build.sh (-DCATALOGUE_HOST=... -DRESOURCE_HOST=...
# -DCA_BUNDLE=...). BUILD_TARGETS="a b" builds only those targets;
# CONFIGURE_ONLY=1 stops before the build.
#
# Installs what is missing first, then builds in two stages: tools for this
# machine (the code page's tables, which need glibc's iconv, and the tests'
# TLS server) in build-windows/host, beside the libraries Debian has no
# Windows build of (scripts/windows-libraries.sh, cached outside the
# clone); then the cross build itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-windows}
host=$build/host
source "$root/scripts/job-count.sh"

"$root/scripts/install-windows-deps.sh"

libraries_out=$(mktemp)
trap 'rm -f "$libraries_out"' EXIT
"$root/scripts/windows-libraries.sh" >"$libraries_out" &
libraries=$!

# Beside the libraries, yielding to them: their libcurl is the longest step.
cmake -S "$root/cmake/host-tools" -B "$host" -G Ninja >/dev/null
nice -n 10 cmake --build "$host" -j"$build_jobs"

wait "$libraries"
# Sources compiled a few at a time (a unity build, as the test trees do):
# each of them pulls in windows.h or GoogleTest, which then is parsed once
# per few rather than once per file, about a third of the build's time.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_UNITY_BUILD=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DWINDOWS_LIBRARIES="$(tail -n 1 "$libraries_out")" \
  -DHOST_TOOLS="$host" -DHOST_CP936_TABLES="$host/Cp936Tables.cpp" "$@" >/dev/null
[[ ${CONFIGURE_ONLY:-0} -eq 0 ]] || exit 0
targets=()
for t in ${BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" -j"$build_jobs" "${targets[@]}"

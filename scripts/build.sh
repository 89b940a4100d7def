#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR). Extra arguments go to
# the CMake configure step, e.g. -DCATALOGUE_HOST=... for a real service.
# BUILD_TARGETS="a b" builds only those targets; CONFIGURE_ONLY=1 stops
# before the build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/job-count.sh"
build=${BUILD_DIR:-$root/build}
# A new build folder gets Ninja and clang, the compiler the tests build with
# (in two thirds of GCC's time), so that the program built is the one
# tested; $CXX chooses another. One made earlier keeps its own.
settings=()
if [[ ! -f $build/CMakeCache.txt ]]; then
  if command -v ninja >/dev/null; then settings+=(-G Ninja); fi
  [[ -n ${CXX:-} ]] || settings+=(-DCMAKE_CXX_COMPILER=clang++)
fi
cmake -S "$root" -B "$build" "${settings[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
[[ ${CONFIGURE_ONLY:-0} -eq 0 ]] || exit 0
targets=()
for t in ${BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" -j"$build_jobs" "${targets[@]}"

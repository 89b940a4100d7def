#!/usr/bin/env bash
# Checks the code's style: the format of every source (clang-format), and
# clang-tidy over src/ with a compile database of its own, in which every
# source file stands on its own (no unity batches, no precompiled header):
# the Linux build's, and the MinGW build's for the Windows code.
# Also builds the benchmarks, so that they keep up with the code: they print
# figures and assert no time, so no test runs them (bench/run.sh does).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/test-trees.sh"
source "$root/scripts/job-count.sh"
lint=${LINT_BUILD_DIR:-$root/build-lint}

"$root/scripts/install-deps.sh"

phase format
(cd "$root" && find src tests bench tools \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run --Werror)

phase clang-tidy
# clang-tidy reads the compile commands only; nothing needs building. Its
# version is fixed: each release brings checks of its own. Version 22
# no longer matches its checks against the system's headers (Qt, CLI11,
# simdjson), which took most of its time before.
cmake -S "$root" -B "$lint/tidy" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBUILD_TESTING=OFF \
  -DBUILD_BENCHMARKS=OFF >/dev/null
failed=0
run-clang-tidy-22 -p "$lint/tidy" -quiet -j"$build_jobs" "$root/src/.*\.cpp\$" >"$lint/clang-tidy.log" 2>&1 ||
  { grep -E '(warning|error):' "$lint/clang-tidy.log" || tail -n 50 "$lint/clang-tidy.log"; failed=1; }

phase "clang-tidy over the Windows code"
# The Windows window and platform layer, from a compile database of the
# MinGW build, one source at a time; clang takes the MinGW target and
# finds its POSIX-thread libstdc++ (the only one the project installs:
# the other flavour lacks std::mutex).
CONFIGURE_ONLY=1 BUILD_DIR=$lint/tidy-windows "$root/scripts/build-windows.sh" -DCMAKE_UNITY_BUILD=OFF \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBUILD_TESTING=OFF
run-clang-tidy-22 -p "$lint/tidy-windows" -quiet -j"$build_jobs" -extra-arg=--target=x86_64-w64-mingw32 \
  "$root/src/(win32ui|platform/win32)/.*\.cpp\$" >"$lint/clang-tidy-windows.log" 2>&1 ||
  { grep -E '(warning|error):' "$lint/clang-tidy-windows.log" || tail -n 50 "$lint/clang-tidy-windows.log"; failed=1; }

phase benchmarks
# In the window's test tree: the libraries the benchmarks link are the
# ones scripts/test.sh compiled there, when it has run.
[[ -f $window_tree/CMakeCache.txt ]] || configure_window_tree
BUILD_DIR=$window_tree BUILD_TARGETS=benchmarks "$root/scripts/build.sh" || failed=1
phase done
[[ $failed -eq 0 ]]

#!/usr/bin/env bash
# Checks the code's style: the format of every source (clang-format), and
# clang-tidy over src/ with a compile database of its own, in which every
# source file stands on its own (no unity batches, no precompiled header).
# Also builds the benchmarks, so that they keep up with the code: they print
# figures and assert no time, so no test runs them (bench/run.sh does).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
started=$SECONDS
phase() { echo "== $1 (at $((SECONDS - started)) s)"; }
lint=${LINT_BUILD_DIR:-$root/build-lint}

"$root/scripts/install-deps.sh"

phase format
(cd "$root" && find src tests bench tools \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run --Werror)

phase clang-tidy
# clang-tidy reads the compile commands only; nothing needs building.
cmake -S "$root" -B "$lint/tidy" -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBUILD_TESTING=OFF \
  -DBUILD_BENCHMARKS=OFF >/dev/null
failed=0
run-clang-tidy -p "$lint/tidy" -quiet -j"$(nproc)" "$root/src/.*\.cpp\$" >"$lint/clang-tidy.log" 2>&1 ||
  { grep -E '(warning|error):' "$lint/clang-tidy.log" || tail -n 50 "$lint/clang-tidy.log"; failed=1; }

phase benchmarks
BUILD_DIR=$lint/bench "$root/scripts/build.sh" -DWERROR=ON -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=ON \
  -DCMAKE_UNITY_BUILD=ON -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" || failed=1
phase done
[[ $failed -eq 0 ]]

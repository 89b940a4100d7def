#!/usr/bin/env bash
# Installs what is missing, checks the code's format, builds with warnings as
# errors and runs every test through CTest; clang-tidy and the build for the
# sanitizers run beside that build and those tests, and the core's tests then
# run once more under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
started=$SECONDS
phase() { echo "== $1 (at $((SECONDS - started)) s)"; }

"$root/scripts/install-deps.sh"

phase format
(cd "$root" && find src tests bench tools \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run --Werror)

# The tests need neither the optimizer's last word nor full debug
# information, and both cost build time; line tables keep stack traces
# readable.
check_flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")

phase build
build=${BUILD_DIR:-$root/build-test}
sanitized=${SANITIZE_BUILD_DIR:-$root/build-sanitize}
configure=(-DWERROR=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "${check_flags[@]}")
CONFIGURE_ONLY=1 BUILD_DIR=$build "$root/scripts/build.sh" "${configure[@]}"

# clang-tidy needs only the compile commands, and the sanitizers' build is a
# tree of its own: both start now, at the lowest priority, and take what the
# build and then the tests leave of the processors (the tests spend most of
# their time waiting for servers, displays and the browser engine).
aside_log=$build/beside-the-build.log
(
  set -e
  nice -n 19 run-clang-tidy -p "$build" -quiet -j"$(nproc)" "$root/src/.*\.cpp\$" >"$build/clang-tidy.log" 2>&1 ||
    { grep -E '(warning|error):' "$build/clang-tidy.log" || tail -n 50 "$build/clang-tidy.log"; exit 1; }
  BUILD_DIR=$sanitized nice -n 19 "$root/scripts/build.sh" -DWERROR=ON -DSANITIZE=ON -DBUILD_UI=OFF \
    -DBUILD_BENCHMARKS=OFF "${check_flags[@]}"
) >"$aside_log" 2>&1 &
aside=$!

BUILD_DIR=$build "$root/scripts/build.sh" "${configure[@]}"

phase "tests, with clang-tidy and the sanitizers' build beside them"
tests_failed=0
(cd "$build" && ctest --output-on-failure -j2 --timeout 600) || tests_failed=1
phase "waiting for clang-tidy and the sanitizers' build"
aside_failed=0
wait "$aside" || aside_failed=1
if [[ $aside_failed -ne 0 ]]; then
  tail -n 80 "$aside_log"
  echo "clang-tidy or the sanitizers' build failed (whole log: $aside_log, clang-tidy's: $build/clang-tidy.log)"
fi
[[ $tests_failed -eq 0 && $aside_failed -eq 0 ]]

phase "core tests under the sanitizers"
(cd "$sanitized" && ctest --output-on-failure -j2 --timeout 600)
phase done

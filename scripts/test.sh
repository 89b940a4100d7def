#!/usr/bin/env bash
# Installs what is missing, checks the code's format, builds with warnings as
# errors and runs every test through CTest while clang-tidy reads the
# sources; then runs the core's tests once more under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

echo "== format"
(cd "$root" && find src tests bench tools \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run --Werror)

# The tests need neither the optimizer's last word nor full debug
# information, and both cost build time; line tables keep stack traces
# readable.
check_flags=(-DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")

echo "== build"
build=${BUILD_DIR:-$root/build-test}
BUILD_DIR=$build "$root/scripts/build.sh" -DWERROR=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON "${check_flags[@]}"

# clang-tidy runs beside the tests, which spend most of their time waiting
# for servers, displays and browser processes; at the lowest priority it
# takes only what they leave.
echo "== tests, with clang-tidy beside them"
tidy_log=$build/clang-tidy.log
nice -n 19 run-clang-tidy -p "$build" -quiet -j"$(nproc)" "$root/src/.*\\.cpp\$" >"$tidy_log" 2>&1 &
tidy=$!
tests_failed=0
(cd "$build" && ctest --output-on-failure -j2 --timeout 600) || tests_failed=1
tidy_failed=0
wait "$tidy" || tidy_failed=1
if [[ $tidy_failed -ne 0 ]]; then
  grep -E '(warning|error):' "$tidy_log" || tail -n 50 "$tidy_log"
  echo "clang-tidy found problems (whole log: $tidy_log)"
fi
[[ $tests_failed -eq 0 && $tidy_failed -eq 0 ]]

echo "== core tests under the sanitizers"
sanitized=${SANITIZE_BUILD_DIR:-$root/build-sanitize}
BUILD_DIR=$sanitized "$root/scripts/build.sh" -DWERROR=ON -DSANITIZE=ON -DBUILD_UI=OFF -DBUILD_BENCHMARKS=OFF \
  "${check_flags[@]}"
(cd "$sanitized" && ctest --output-on-failure -j2 --timeout 600)

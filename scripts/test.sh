#!/usr/bin/env bash
# Installs what is missing, checks the code's format, builds with warnings as
# errors and runs every test through CTest: the window's tests in the main
# build, the windowless ones (core, service, companion) once, in a build of
# their own under AddressSanitizer and UndefinedBehaviorSanitizer. That build
# and clang-tidy run beside the main build and its tests.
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
configure=(-DWERROR=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DBUILD_WINDOWLESS_TESTS=OFF "${check_flags[@]}")
CONFIGURE_ONLY=1 BUILD_DIR=$build "$root/scripts/build.sh" "${configure[@]}"

# The sanitizers' build is a tree of its own and clang-tidy needs only the
# compile commands: both start now, at the lowest priority, and take what
# the main build and then its tests leave of the processors (the tests spend
# most of their time waiting for servers, displays and the browser engine).
# The sanitizers' build comes first, so its tests can run while clang-tidy
# is still at work.
aside_log=$build/beside-the-build.log
sanitized_built=$build/sanitizers-build-done
rm -f "$sanitized_built"
(
  set -e
  BUILD_DIR=$sanitized nice -n 19 "$root/scripts/build.sh" -DWERROR=ON -DSANITIZE=ON -DBUILD_UI=OFF \
    -DBUILD_BENCHMARKS=OFF "${check_flags[@]}"
  touch "$sanitized_built"
  nice -n 19 run-clang-tidy -p "$build" -quiet -j"$(nproc)" "$root/src/.*\.cpp\$" >"$build/clang-tidy.log" 2>&1 ||
    { grep -E '(warning|error):' "$build/clang-tidy.log" || tail -n 50 "$build/clang-tidy.log"; exit 1; }
) >"$aside_log" 2>&1 &
aside=$!

BUILD_DIR=$build "$root/scripts/build.sh" "${configure[@]}"

phase "window tests, with the sanitizers' build and clang-tidy beside them"
failed=0
(cd "$build" && ctest --output-on-failure -j2 --timeout 600) || failed=1

phase "waiting for the sanitizers' build"
while [[ ! -e $sanitized_built ]] && kill -0 "$aside" 2>/dev/null; do sleep 1; done
if [[ -e $sanitized_built ]]; then
  phase "windowless tests under the sanitizers, with clang-tidy beside them"
  (cd "$sanitized" && ctest --output-on-failure -j2 --timeout 600) || failed=1
fi

phase "waiting for clang-tidy"
if ! wait "$aside"; then
  failed=1
  tail -n 80 "$aside_log"
  echo "the sanitizers' build or clang-tidy failed (whole log: $aside_log, clang-tidy's: $build/clang-tidy.log)"
fi
phase done
[[ $failed -eq 0 ]]

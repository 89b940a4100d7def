#!/usr/bin/env bash
# Builds and runs every test of the program's behaviour through CTest:
#   build-test/      the window's tests and the whole programs' (end to end),
#                    with the program built as users get it;
#   build-sanitize/  the windowless tests (core, sample service, companion)
#                    with the core under AddressSanitizer and
#                    UndefinedBehaviorSanitizer.
# The style checks are scripts/lint.sh's, the Debian package's test is
# scripts/test-package.sh's.
#
# The window's tests mostly wait (for displays, the browser engine, servers),
# so they run while the sanitizers' tree builds beside them at a lower
# priority; the windowless tests run last.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/test-trees.sh"
source "$root/scripts/job-count.sh"

"$root/scripts/install-deps.sh"

phase configure
configure_window_tree &
configuring=$!
configure_sanitized_tree
wait "$configuring"

phase "build of the window's tests"
# Only what the tests run (test_programs): the companion is the package
# test's.
BUILD_DIR=$window_tree BUILD_TARGETS=test_programs "$root/scripts/build.sh"

phase "window's tests, with the sanitizers' tree building beside them"
sanitized_log=$sanitized_tree/build.log
BUILD_DIR=$sanitized_tree BUILD_TARGETS=test_programs nice -n 19 "$root/scripts/build.sh" >"$sanitized_log" 2>&1 &
aside=$!
failed=0
(cd "$window_tree" && ctest --output-on-failure -j"$(jobs_up_to 3)" --timeout 600 -LE package) || failed=1

phase "waiting for the sanitizers' tree"
if wait "$aside"; then
  phase "windowless tests under the sanitizers"
  (cd "$sanitized_tree" && ctest --output-on-failure -j"$(jobs_up_to 3)" --timeout 600) || failed=1
else
  failed=1
  tail -n 80 "$sanitized_log"
  echo "the sanitizers' tree did not build (whole log: $sanitized_log)"
fi
phase done
[[ $failed -eq 0 ]]

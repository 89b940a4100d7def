#!/usr/bin/env bash
# Tests what is installed: `cmake --install` into a throw-away prefix (the
# programs, the desktop entry, the icons and the AppStream metadata, each
# validated; a build for no service is not packed), and, as root, the Debian
# package made for a sample service, installed with apt-get in a network
# namespace of its own, run from /usr/bin and purged (skipped without root).
# Reuses the window's test tree when scripts/test.sh has built it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/test-trees.sh"

"$root/scripts/install-deps.sh"

phase build
[[ -f $window_tree/CMakeCache.txt ]] || configure_window_tree
BUILD_DIR=$window_tree BUILD_TARGETS="chengye-textbooks chengye-textbooks-cli chengye-textbooks-package-test e2e_tests" \
  "$root/scripts/build.sh"

phase "package tests"
(cd "$window_tree" && ctest --output-on-failure --timeout 600 -L package)
phase done

#!/usr/bin/env bash
# Builds and runs every benchmark and prints the figures. The network figures
# run against the sample service (with its 200 MB file) on loopback.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
# The peers the network figures are compared with.
"$root/scripts/install-packages.sh" curl aria2
BUILD_DIR=$build "$root/scripts/build.sh" -DBUILD_BENCHMARKS=ON

echo "== catalogue"
"$build/bench/catalogue_bench"
echo "== window"
"$root/tests/ui/run-with-display.sh" "$build/bench/window_bench" 2>/dev/null
echo "== network"
service=$(mktemp -d)
trap '"$root/tools/sample-service/stop.sh" "$service"; rm -rf "$service"' EXIT
"$root/tools/sample-service/start.sh" "$service" --big >/dev/null
NO_PROXY=127.0.0.1 no_proxy=127.0.0.1 "$build/bench/fetch_bench" "$service" import
echo "== the import of larger catalogues"
sized=()
for books in 3000 10000 30000; do
  dir=$(mktemp -d)
  sized+=("$dir")
  "$root/tools/sample-service/start.sh" "$dir" --books "$books" >/dev/null
done
NO_PROXY=127.0.0.1 no_proxy=127.0.0.1 "$build/bench/fetch_bench" "${sized[@]}" import-sizes
for dir in "${sized[@]}"; do
  "$root/tools/sample-service/stop.sh" "$dir"
  rm -rf "$dir"
done
NO_PROXY=127.0.0.1 no_proxy=127.0.0.1 "$build/bench/download_bench" "$service"
echo "== preview during a download"
NO_PROXY=127.0.0.1 no_proxy=127.0.0.1 "$root/tests/ui/run-with-display.sh" "$build/bench/preview_bench" "$service" 2>/dev/null
echo "== companion"
NO_PROXY=127.0.0.1 no_proxy=127.0.0.1 "$build/bench/cli_bench" "$service"
echo "== a term's books at the batch's own pace beside curl and aria2c"
NO_PROXY=127.0.0.1 no_proxy=127.0.0.1 "$root/tests/ui/run-with-display.sh" "$build/bench/batch_bench" 2>/dev/null

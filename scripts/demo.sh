#!/usr/bin/env bash
# Installs what is missing, builds, starts the sample service on loopback and
# the program built for it, with its command-line companion beside it.
# Everything works without a network. Closing the window stops the service
# again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
BUILD_DIR=$build BUILD_TARGETS="chengye-textbooks-demo chengye-textbooks-cli-demo" "$root/scripts/build.sh"

ports=$(cmake -L -N "$build" 2>/dev/null | sed -n 's/^DEMO_HTTPS_PORT:STRING=//p;s/^DEMO_HTTP_PORT:STRING=//p' | tr '\n' ' ')
read -r https_port http_port <<<"$ports"
service=$build/demo-service
# The page images come over plain HTTP on loopback: the embedded browser
# trusts only the desktop's own certificate store, and the demo leaves that
# alone.
SAMPLE_HTTPS_PORT=$https_port SAMPLE_HTTP_PORT=$http_port \
  "$root/tools/sample-service/start.sh" "$service" --plain-preview
trap '"$root/tools/sample-service/stop.sh" "$service"' EXIT

# books.xl and assets/ go beside the program, so it gets a folder of its own.
program=$build/demo-program
mkdir -p "$program"
cp "$build/src/app/chengye-textbooks-demo" "$build/src/app/chengye-textbooks-cli-demo" "$program/"
echo "Demo program folder: $program (delete books.xl there to fetch the catalogue again)"
echo "While the window is open, its companion works on the same folder, e.g."
echo "  NO_PROXY=127.0.0.1 $program/chengye-textbooks-cli-demo download --stage 初中 --subject 数学"
# The browser engine's sandbox cannot run as root.
[ "$(id -u)" -ne 0 ] || export QTWEBENGINE_DISABLE_SANDBOX=1
NO_PROXY=127.0.0.1 no_proxy=127.0.0.1 "$program/chengye-textbooks-demo"

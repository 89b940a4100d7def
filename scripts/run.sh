#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program in the desktop
# session this runs in; returns when its window is closed.
#
#   scripts/run.sh
#       While no real service is configured: the program for the sample
#       service (tools/sample-service), which runs on loopback until the
#       window is closed.
#   scripts/run.sh -DCATALOGUE_HOST=host -DRESOURCE_HOST=host [-DCA_BUNDLE=file]
#       The program for a real service. The build folder keeps the setting:
#       later runs without arguments start that program again.
#   scripts/run.sh --sample-service   (what scripts/demo.sh runs)
#       The sample service's program, whatever the build is set to.
#
# SAMPLE_HTTPS_PORT and SAMPLE_HTTP_PORT fix the sample service's ports;
# otherwise it takes last run's ports when they are free, or any free ones.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/job-count.sh"
build=${BUILD_DIR:-$root/build}

sample=0
reason="No real service is configured"
if [[ ${1:-} == --sample-service ]]; then
  sample=1
  reason="Asked for the sample service"
  shift
fi

if [[ -z ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]]; then
  echo "run.sh: no desktop session here (DISPLAY and WAYLAND_DISPLAY are unset); run it in a terminal of your desktop" >&2
  exit 1
fi

"$root/scripts/install-deps.sh"
CONFIGURE_ONLY=1 BUILD_DIR=$build "$root/scripts/build.sh" "$@"
host=$(cmake -L -N "$build" | sed -n 's/^CATALOGUE_HOST:STRING=//p')
[[ $host != catalogue.invalid ]] || sample=1
# The browser engine's sandbox cannot run as root.
[[ $(id -u) -ne 0 ]] || export QTWEBENGINE_DISABLE_SANDBOX=1

if [[ $sample -eq 0 ]]; then
  cmake --build "$build" -j"$build_jobs" --target chengye-textbooks
  exec "$build/src/app/chengye-textbooks"
fi

echo "$reason: starting the program for the sample service on loopback" \
  "(scripts/run.sh -DCATALOGUE_HOST=... -DRESOURCE_HOST=... builds it for a real one)."
cmake --build "$build" -j"$build_jobs" --target chengye-textbooks-demo chengye-textbooks-cli-demo

# The program keeps books.xl and assets/ beside itself, so it gets a folder
# of its own, and finds its service in service.env there. A copy, as
# another run may still be using the one there.
program=$build/demo-program
mkdir -p "$program"
for built in chengye-textbooks-demo chengye-textbooks-cli-demo; do
  cmp -s "$build/src/app/$built" "$program/$built" || cp --remove-destination "$build/src/app/$built" "$program/"
done

# A service of this run's own, so that another run or a test keeps its own.
service=$(mktemp -d "$build/demo-service.XXXXXX")
trap '"$root/tools/sample-service/stop.sh" "$service"; rm -rf "$service"' EXIT
# The page images come over plain HTTP on loopback: the embedded browser
# trusts only the desktop's own certificate store, and the demo leaves that
# alone.
start() { "$root/tools/sample-service/start.sh" "$service" --plain-preview >/dev/null; }
# books.xl holds the page images' addresses, which name the plain port: last
# run's ports keep them valid.
last_https=$(sed -n 's/^HTTPS_PORT=//p' "$program/service.env" 2>/dev/null || true)
last_http=$(sed -n 's/^HTTP_PORT=//p' "$program/service.env" 2>/dev/null || true)
if [[ -n ${SAMPLE_HTTPS_PORT:-}${SAMPLE_HTTP_PORT:-} ]]; then
  start
elif [[ -z $last_https || -z $last_http ]] ||
     ! SAMPLE_HTTPS_PORT=$last_https SAMPLE_HTTP_PORT=$last_http start 2>/dev/null; then
  start
fi
if [[ -f $program/books.xl && $last_http != "$(sed -n 's/^HTTP_PORT=//p' "$service/service.env")" ]]; then
  rm "$program/books.xl"
  echo "The sample service is on other ports than last time: its catalogue is fetched again."
fi
cp "$service/service.env" "$program/service.env"
echo "Sample service on https://$(sed -n 's/^HOST=//p' "$service/service.env"); the program keeps its files in $program."
echo "While the window is open, its companion works on the same folder, e.g."
echo "  NO_PROXY=127.0.0.1 $program/chengye-textbooks-cli-demo download --stage 初中 --subject 数学"
NO_PROXY=127.0.0.1 no_proxy=127.0.0.1 "$program/chengye-textbooks-demo"

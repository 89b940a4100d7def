#!/usr/bin/env bash
# Runs a test program on its own virtual X display under a window manager
# (openbox), so that its windows are framed and placed as on a desktop. The
# manager runs before the program starts, as on a desktop: Qt learns what
# the manager supports when it connects. VIRTUAL_SCREEN gives the screen
# another size (width x height x depth).
set -euo pipefail
if [[ -z ${RUN_ON_DESKTOP_DISPLAY:-} ]]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1 QT_QPA_PLATFORM=xcb RUN_ON_DESKTOP_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 ${VIRTUAL_SCREEN:-1280x1024x24}" "$0" "$@"
fi
command -v openbox >/dev/null || { echo "run-on-desktop.sh: openbox is not installed" >&2; exit 1; }
home=$(mktemp -d)
# Openbox runs its start-up command once it manages the screen.
HOME=$home openbox --sm-disable --startup "touch $home/ready" >/dev/null 2>&1 &
manager=$!
trap 'kill $manager 2>/dev/null; wait $manager 2>/dev/null; rm -rf "$home"' EXIT
until [[ -e $home/ready ]]; do
  kill -0 $manager 2>/dev/null || { echo "run-on-desktop.sh: openbox ended at its start" >&2; exit 1; }
  sleep 0.05
done
"$@"

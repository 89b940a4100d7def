#!/usr/bin/env bash
# Runs a test program on its own virtual X display: the browser engine
# needs one. As root the engine's sandbox cannot start, so tests turn it off.
# VIRTUAL_SCREEN gives the screen another size (width x height x depth).
export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM=xcb
exec xvfb-run -a -s "-screen 0 ${VIRTUAL_SCREEN:-1280x1024x24}" "$@"

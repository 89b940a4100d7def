#!/usr/bin/env bash
# Ctrl+C for a Windows program under wine, which turns SIGINT into the
# console's Ctrl+C event: the first is noted and the program goes on, a
# second ends it at once.
#   interrupt-check.sh WINE PROBE.exe
set -uo pipefail
wine=$1
probe=$2
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$wine" "$probe" >"$out" 2>&1 &
pid=$!

# Waits up to 20 s for the probe to say line $1, or to end. Its lines end
# in CR LF, as a Windows program's do.
said() {
  for ((i = 0; i < 400; i++)); do
    grep -qE "^$1"$'\r?$' "$out" && return 0
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  grep -qE "^$1"$'\r?$' "$out"
}

fail() {
  echo "$1; the probe said:"
  cat "$out"
  kill -KILL "$pid" 2>/dev/null
  exit 1
}

said ready || fail "the probe never got ready"
kill -INT "$pid"
said interrupted || fail "the first Ctrl+C was not noted"
kill -0 "$pid" 2>/dev/null || fail "the first Ctrl+C ended the probe"
kill -INT "$pid"
wait "$pid"
status=$?
# The probe's own ends say 1; the default handler's end (wine says 0,
# Windows STATUS_CONTROL_C_EXIT) comes at once.
[[ $status -ne 1 ]] || fail "the second Ctrl+C did not end the probe"
echo "Ctrl+C noted, and a second one ended the probe with status $status"

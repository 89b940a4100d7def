#!/usr/bin/env bash
# Stops the sample service that start.sh started in WORK_DIR.
# Quiet success when nothing runs there, so callers can use it unconditionally.
set -euo pipefail

if [[ $# -ne 1 ]]; then
  echo "usage: stop.sh WORK_DIR" >&2
  exit 2
fi
[[ -d $1 ]] || exit 0
work=$(cd "$1" && pwd -P)
pidfile=$work/nginx.pid
[[ -f $pidfile ]] || exit 0

# A daemon's parent may be a container's init that never reaps it; a zombie
# has released its ports and counts as stopped.
running() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*") "}
  [[ $stat != Z* ]]
}

pid=$(tr -dc '0-9' <"$pidfile")
# A stale pid file may name a process that has nothing to do with us; only a
# master started on this folder's configuration is ours to stop.
if [[ -n $pid && -r /proc/$pid/cmdline ]] &&
   tr '\0' ' ' <"/proc/$pid/cmdline" | grep -qF -- "$work/nginx.conf"; then
  # Fast shutdown: the service keeps no state worth a graceful drain.
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 100); do
    running "$pid" || break
    sleep 0.05
  done
  if running "$pid"; then
    echo "stop.sh: nginx $pid did not stop within 5 s" >&2
    exit 1
  fi
fi
rm -f "$pidfile"

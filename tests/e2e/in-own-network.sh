#!/usr/bin/env bash
# Runs a command in a network namespace of its own, with a loopback
# interface and nothing else: a service started there can have any port,
# whatever listens on the machine, and nothing leaves it. Exits 77 (CTest's
# "skipped") when not root: making the namespace, and installing a package,
# need root.
set -euo pipefail
if [[ $(id -u) -ne 0 ]]; then
  echo "skipped: needs root (installs a package, runs in a network namespace of its own)"
  exit 77
fi
exec unshare --net -- bash -c 'ip link set lo up && exec "$@"' in-own-network "$@"

#!/usr/bin/env bash
# usage: package-elsewhere.sh BUILD_DIR CPACK_CONFIG SERVICE_DIR SAMPLE_TOOLS
#
# The package test's programs, built with a certificate bundle (the sample
# service's own authority), as they come to another computer: the .deb
# unpacked into a folder of its own (dpkg-deb -x), and a plain
# `cmake --install` into another prefix. Each holds the bundle in
# share/chengye-textbooks/, no program names the bundle's place in the
# build folder, and the
# companion lists the service's catalogue with the build folder out of
# reach (a file system of its own over it, in a mount namespace of its
# own). Runs in a network namespace of its own (in-own-network.sh), where
# the service has the fixed port the programs were built for.
set -euo pipefail
build=$1 cpack_config=$2 service=$3 tools=$4
work=$(mktemp -d)
trap '"$tools/stop.sh" "$service"; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

SAMPLE_HTTPS_PORT=443 SAMPLE_HTTP_PORT=80 "$tools/start.sh" "$service" >/dev/null
(cd "$work" && cpack -G DEB --config "$cpack_config" -B "$work/package" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log"; fail "cpack"; }
dpkg-deb -x "$work"/package/*.deb "$work/unpacked"
cmake --install "$build" --component package-test --prefix "$work/installed" >/dev/null

for prefix in "$work/unpacked/usr" "$work/installed"; do
  bundle=$prefix/share/chengye-textbooks/ca.pem
  cmp -s "$bundle" "$service/ca.pem" || fail "$bundle is not the service's authority"
  for program in chengye-textbooks chengye-textbooks-cli; do
    [[ -x $prefix/bin/$program ]] || fail "no $prefix/bin/$program"
    ! grep -q -a -F "$service/ca.pem" "$prefix/bin/$program" || fail "$prefix/bin/$program names $service/ca.pem"
  done
  home=$work/home-${prefix##*/}
  mkdir -p "$home"
  HOME=$home unshare --mount -- sh -c 'mount -t tmpfs tmpfs "$0" && exec "$@"' "$build" \
    "$prefix/bin/chengye-textbooks-cli" list >"$work/listed" 2>"$work/said" ||
    { cat "$work/said"; fail "$prefix/bin/chengye-textbooks-cli list"; }
  [[ $(wc -l <"$work/listed") -eq 3000 ]] || { cat "$work/said"; fail "$prefix: $(wc -l <"$work/listed") books listed"; }
  grep -q "共 3000 本" "$work/said" || { cat "$work/said"; fail "$prefix: no count"; }
done
echo "the unpacked package and the installed tree list the catalogue without the build folder"

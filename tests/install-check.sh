#!/usr/bin/env bash
# Installs the build into a throw-away prefix and checks that the program,
# its command-line companion beside it, its desktop entry, its icons and its
# AppStream metadata land where desktops and software centres look for them,
# and pass their validators; and that a build for no service is not packed.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
expect() { [ -e "$prefix/$1" ] || { echo "missing after install: $1"; exit 1; }; }
for program in chengye-textbooks chengye-textbooks-cli; do
  expect bin/$program
  [ -x "$prefix/bin/$program" ] || { echo "not executable: bin/$program"; exit 1; }
done
expect share/applications/chengye-textbooks.desktop
for size in 16 32 48 64 128 256; do
  icon=share/icons/hicolor/${size}x${size}/apps/chengye-textbooks.png
  expect "$icon"
  identify -format '%w %h' "$prefix/$icon" | grep -qx "$size $size" || { echo "wrong size: $icon"; exit 1; }
done
[ "$(ls "$prefix/bin" | tr '\n' ' ')" = "chengye-textbooks chengye-textbooks-cli " ] ||
  { echo "more than the program and its companion in bin/: $(ls "$prefix/bin")"; exit 1; }
grep -qx 'Exec=chengye-textbooks' "$prefix/share/applications/chengye-textbooks.desktop"
grep -qx 'Icon=chengye-textbooks' "$prefix/share/applications/chengye-textbooks.desktop"
desktop-file-validate "$prefix/share/applications/chengye-textbooks.desktop"
metainfo=share/metainfo/io.github.chengye_textbooks.chengye_textbooks.metainfo.xml
expect "$metainfo"
# Also checks that the desktop entry the metadata names is installed.
appstreamcli validate-tree --no-net --strict "$prefix" >/dev/null ||
  { appstreamcli validate-tree --no-net --strict "$prefix"; exit 1; }
# A package of a build for no service would install a program that reaches
# none: cpack refuses it at once, saying how to configure one, and packs
# nothing.
if grep -qx 'set(CPACK_SERVICE_CONFIGURED "FALSE")' "$build/CPackConfig.cmake"; then
  packing=$(mktemp -d)
  trap 'rm -rf "$prefix" "$packing"' EXIT
  if (cd "$packing" && cpack -G DEB --config "$build/CPackConfig.cmake" >"$packing/said" 2>&1); then
    echo "cpack packed a build for no service"; exit 1
  fi
  grep -q 'Configure the service first: -DCATALOGUE_HOST=host -DRESOURCE_HOST=host' "$packing/said" ||
    { echo "cpack did not say how to configure a service:"; cat "$packing/said"; exit 1; }
  [ "$(ls -A "$packing")" = said ] || { echo "cpack went on: $(ls -A "$packing")"; exit 1; }
fi
echo "installed as expected"

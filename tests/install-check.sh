#!/usr/bin/env bash
# Installs the build into a throw-away prefix and checks that the program,
# its command-line companion beside it, its desktop entry and its icons land
# where desktops look for them.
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
for size in 16 32 48 64; do
  icon=share/icons/hicolor/${size}x${size}/apps/chengye-textbooks.png
  expect "$icon"
  identify -format '%w %h' "$prefix/$icon" | grep -qx "$size $size" || { echo "wrong size: $icon"; exit 1; }
done
grep -qx 'Exec=chengye-textbooks' "$prefix/share/applications/chengye-textbooks.desktop"
grep -qx 'Icon=chengye-textbooks' "$prefix/share/applications/chengye-textbooks.desktop"
echo "installed as expected"

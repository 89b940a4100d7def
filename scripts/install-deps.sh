#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the demo and the
# package need.
# Packages already present are not touched, so a second run costs a second.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git lld clang clang-format clang-tidy-22
  qt6-base-dev qt6-webengine-dev libqt6webenginecore6-bin libgl-dev qt6-translations-l10n
  libcurl4-openssl-dev libssl-dev libsimdjson-dev libcpp-httplib-dev libcli11-dev
  zlib1g-dev libbrotli-dev libzstd-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-noto-cjk xvfb xauth imagemagick xdotool python3 python3-xlib
  nginx-light openssl libnss3-tools xdg-utils libx11-dev libxtst-dev openbox
  dpkg-dev desktop-file-utils appstream iproute2 util-linux
)

"$(dirname "$0")/install-packages.sh" "${packages[@]}"

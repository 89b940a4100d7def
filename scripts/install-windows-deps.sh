#!/usr/bin/env bash
# Installs the Debian packages the Windows build and its tests need: the
# MinGW-w64 cross compiler, zlib for it, wine to run what it makes, the
# native tools of the build's first stage (the code-page table maker, the
# tests' TLS server and the companion's test driver), and what the tests
# run natively: the sample service (nginx, openssl, ImageMagick, Python),
# the Chinese locale's sources and a terminal (script), and for the
# window's test a virtual display, the X libraries its driver uses and the
# Chinese fonts the window finds under wine. Packages already present are
# not touched.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config dpkg-dev
  g++-mingw-w64-x86-64-posix libz-mingw-w64-dev wine wine64 nsis
  libssl-dev googletest libgtest-dev libcli11-dev libsimdjson-dev
  nginx-light openssl imagemagick python3 locales util-linux
  xvfb xauth libx11-dev libxtst-dev fonts-noto-cjk
)

"$(dirname "$0")/install-packages.sh" "${packages[@]}"

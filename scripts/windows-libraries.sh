#!/usr/bin/env bash
# Builds the libraries the Windows build needs and Debian has no MinGW build
# of: libcurl (Schannel, zlib) and simdjson from Debian's own sources,
# GoogleTest from /usr/src/googletest, and CLI11's headers. Prints the
# folders they are installed in, separated by ';', on its last line.
#
# Everything is kept outside the clone, in
# ${XDG_CACHE_HOME:-~/.cache}/chengye-textbooks/windows (or
# $WINDOWS_CACHE_DIR), one folder per library keyed by its source version,
# its build options and the cross compiler's version, and built only when
# that folder is missing. The sources come through an apt configuration of
# our own whose deb-src entries are derived from the machine's own apt
# sources.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${WINDOWS_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/chengye-textbooks/windows}
toolchain=$root/cmake/mingw-w64-x86_64.cmake
source "$root/scripts/job-count.sh"
mkdir -p "$cache"
# Two builds on one machine share the cache: one at a time fills it.
exec 9>"$cache/.lock"
flock 9

say() { echo "windows-libraries: $*" >&2; }

# --- Debian's sources, through apt settings of our own -----------------------

apt_dir=$cache/apt
apt_options=(
  -o Dir::Etc::SourceList=/dev/null
  -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
  -o Dir::State::Lists="$apt_dir/lists"
  -o Dir::Cache="$apt_dir/cache"
)

# deb-src twins of the machine's binary package sources: the deb822 files in
# sources.list.d and the one-line entries of sources.list and *.list.
derive_source_entries() {
  local parts=$apt_dir/sources.list.d f
  rm -rf "$parts"
  mkdir -p "$parts"
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f $f ]] || continue
    awk '
      function flush() {
        if (stanza != "" && binary && enabled) print "Types: deb-src\n" stanza
        stanza = ""; binary = 0; enabled = 1
      }
      BEGIN { enabled = 1 }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      tolower($1) == "types:" { for (i = 2; i <= NF; i++) if ($i == "deb") binary = 1; next }
      tolower($1) == "enabled:" { if (tolower($2) == "no") enabled = 0; next }
      { stanza = stanza $0 "\n" }
      END { flush() }
    ' "$f" >"$parts/$(basename "$f")"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $f ]] || continue
    sed -n 's/^[ \t]*deb[ \t]/deb-src /p' "$f" >"$parts/$(basename "$f")"
  done
}

# The source indexes are fetched when there are none or they are a week old;
# a warm cache needs no network.
refresh_source_indexes() {
  local stamp=$apt_dir/lists/.updated
  if [[ -f $stamp ]] && [[ -z $(find "$stamp" -mtime +7) ]]; then return; fi
  say "fetching Debian's source package indexes"
  derive_source_entries
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  apt-get "${apt_options[@]}" -qq update >&2
  touch "$stamp"
}

# The version `apt-get source` would fetch for source package $1.
source_version() {
  apt-get "${apt_options[@]}" source --print-uris "$1" 2>/dev/null |
    sed -n "s/^'[^']*' ${1}_\([^ ]*\)\.dsc .*/\1/p" | head -n 1
}

# Unpacks source package $1 at version $2 (with Debian's patches) once, and
# prints its folder.
unpacked_source() {
  local name=$1 version=$2 dir=$cache/sources/$1_$2
  if [[ ! -f $dir/.complete ]]; then
    say "fetching Debian's source of $name $version"
    rm -rf "$dir"
    mkdir -p "$dir"
    (cd "$dir" && apt-get "${apt_options[@]}" -qq source "$name=$version" >/dev/null 2>&1) ||
      { say "apt-get source $name=$version failed"; exit 1; }
    rm -f "$dir"/*.orig.tar.* "$dir"/*.debian.tar.*
    touch "$dir/.complete"
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -type d -name "$name-*" | head -n 1
}

# --- Keys and prefixes ---------------------------------------------------------

compiler_version=$(dpkg-query -W -f='${Version} ' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev)

# The install folder of library $1 at version $2 built with options $3.
prefix_for() {
  local key
  key=$(printf '%s\n' "$2" "$3" "$compiler_version" | sha256sum | cut -c1-12)
  echo "$cache/$1-$2-$key"
}

# Runs the build function $2 into prefix $1 unless it is complete already:
# into a scratch folder first, so a cut build never counts as done.
build_into() {
  local prefix=$1 build=$2
  [[ -f $prefix/.complete ]] && return
  local scratch=$prefix.partial
  rm -rf "$scratch" "$prefix"
  mkdir -p "$scratch"
  "$build" "$scratch"
  touch "$scratch/.complete"
  mv "$scratch" "$prefix"
}

# --- libcurl -------------------------------------------------------------------

# Built with curl's own makefile for GCC-like toolchains, lib/Makefile.mk,
# which takes its settings for Windows from lib/config-win32.h: no configure
# step, whose hundreds of checks, one compile after the other, took minutes.
# Schannel for TLS and the system's store, SSPI beside it, zlib for gzip
# replies (Debian has no brotli or zstd for MinGW), http and https only.
# The socket pair stays on (curl_multi_wakeup needs it). File names (the CA
# bundle's) are taken as UTF-8.
curl_features=-schannel-sspi-zlib-ipv6-unicode
curl_cppflags=-DHTTP_ONLY
curl_cflags=-O2
curl_compiler=x86_64-w64-mingw32-gcc-posix
curl_libraries="ws2_32;crypt32;bcrypt;advapi32"
curl_options=(Makefile.mk "CFG=$curl_features" "CPPFLAGS=$curl_cppflags" "CFLAGS=$curl_cflags" "$curl_libraries"
              "precompiled curl_setup.h")

# Nearly every source begins with curl_setup.h, which reads windows.h, and
# reading it was most of each file's compile time: it is compiled once, and
# GCC takes the precompiled header in its place with the same flags. Each
# source still compiles on its own, exactly as without it.
build_curl() {
  local prefix=$1 scratch=$1/build
  mkdir -p "$scratch"
  cp -r "$curl_source/lib" "$curl_source/include" "$scratch/"
  mkdir -p "$scratch/lib/x86_64-w64-mingw32"
  # The flags Makefile.mk gives its compiles, in its order, so that GCC
  # takes the precompiled header.
  local flags=(-W -Wall $curl_cflags $curl_cppflags -I. -I../include -DNDEBUG -DUNICODE -D_UNICODE -DUSE_SCHANNEL
               -DHAVE_LIBZ -I/usr/x86_64-w64-mingw32/include -DUSE_WINDOWS_SSPI -DENABLE_IPV6 -DBUILDING_LIBCURL)
  (cd "$scratch/lib" && "$curl_compiler" "${flags[@]}" -x c-header curl_setup.h -o curl_setup.h.gch) \
    >"$prefix/build.log" 2>&1 || { tail -n 30 "$prefix/build.log" >&2; exit 1; }
  (cd "$scratch/lib" && CPPFLAGS=$curl_cppflags CFLAGS="$curl_cflags -Winvalid-pch" \
    make -f Makefile.mk -j"$build_jobs" CC="$curl_compiler" AR=x86_64-w64-mingw32-ar CFG="$curl_features" \
    ZLIB_PATH=/usr/x86_64-w64-mingw32 libcurl.a) >>"$prefix/build.log" 2>&1 ||
    { tail -n 30 "$prefix/build.log" >&2; exit 1; }
  if grep -q 'Winvalid-pch\]' "$prefix/build.log"; then
    say "libcurl: the precompiled header was not taken"
    exit 1
  fi
  mkdir -p "$prefix/lib/cmake/CURL" "$prefix/include"
  cp "$scratch/lib/libcurl.a" "$prefix/lib/"
  cp -r "$scratch/include/curl" "$prefix/include/"
  # The package file find_package(CURL) reads: CURL::libcurl, a static
  # library and what it links.
  cat >"$prefix/lib/cmake/CURL/CURLConfig.cmake" <<CONFIG
get_filename_component(_curl_prefix "\${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET CURL::libcurl)
  find_package(ZLIB REQUIRED)
  add_library(CURL::libcurl STATIC IMPORTED)
  set_target_properties(CURL::libcurl PROPERTIES
    IMPORTED_LOCATION "\${_curl_prefix}/lib/libcurl.a"
    INTERFACE_INCLUDE_DIRECTORIES "\${_curl_prefix}/include"
    INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
    INTERFACE_LINK_LIBRARIES "ZLIB::ZLIB;$curl_libraries")
endif()
set(CURL_FOUND TRUE)
CONFIG
  rm -rf "$scratch"
}

# --- simdjson --------------------------------------------------------------------

simdjson_flags=(-std=c++17 -O2 -DNDEBUG)

# The single-header build: one source file and its header, with a CMake
# package file that names them as the target simdjson::simdjson, as the
# project's find_package expects.
build_simdjson() {
  local prefix=$1
  mkdir -p "$prefix/include" "$prefix/lib/cmake/simdjson"
  cp "$simdjson_source/singleheader/simdjson.h" "$prefix/include/"
  x86_64-w64-mingw32-g++-posix "${simdjson_flags[@]}" -c "$simdjson_source/singleheader/simdjson.cpp" \
    -o "$prefix/simdjson.o"
  x86_64-w64-mingw32-ar rcs "$prefix/lib/libsimdjson.a" "$prefix/simdjson.o"
  rm "$prefix/simdjson.o"
  cat >"$prefix/lib/cmake/simdjson/simdjsonConfig.cmake" <<'CONFIG'
get_filename_component(_simdjson_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET simdjson::simdjson)
  add_library(simdjson::simdjson STATIC IMPORTED)
  set_target_properties(simdjson::simdjson PROPERTIES
    IMPORTED_LOCATION "${_simdjson_prefix}/lib/libsimdjson.a"
    INTERFACE_INCLUDE_DIRECTORIES "${_simdjson_prefix}/include")
endif()
CONFIG
}

# --- GoogleTest and CLI11 -----------------------------------------------------------

gtest_options=(-DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON)

build_gtest() {
  local prefix=$1 scratch=$1/build
  cmake -S /usr/src/googletest -B "$scratch" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${gtest_options[@]}" >"$prefix/configure.log" 2>&1 ||
    { tail -n 30 "$prefix/configure.log" >&2; exit 1; }
  cmake --build "$scratch" -j"$build_jobs" >"$prefix/build.log" 2>&1 || { tail -n 30 "$prefix/build.log" >&2; exit 1; }
  cmake --install "$scratch" >/dev/null
  rm -rf "$scratch"
}

# Header-only: its headers and package file copied, so the cross build never
# looks into the host's /usr/include.
build_cli11() {
  local prefix=$1
  mkdir -p "$prefix/include" "$prefix/share/cmake"
  cp -r /usr/include/CLI "$prefix/include/"
  cp -r /usr/share/cmake/CLI11 "$prefix/share/cmake/"
}

# --- Build what is missing ------------------------------------------------------------

package_version() { dpkg-query -W -f='${Version}' "$1"; }

curl_prefix=""
simdjson_prefix=""
# The source indexes are needed only when a library from Debian's sources
# is missing for the versions last fetched.
for pass in cached fetched; do
  if [[ $pass == fetched ]]; then refresh_source_indexes; fi
  if [[ ! -d $apt_dir/lists ]]; then continue; fi
  curl_version=$(source_version curl)
  simdjson_version=$(source_version simdjson)
  [[ -n $curl_version && -n $simdjson_version ]] || continue
  curl_prefix=$(prefix_for curl "$curl_version" "${curl_options[*]}")
  simdjson_prefix=$(prefix_for simdjson "$simdjson_version" "${simdjson_flags[*]}")
  if [[ -f $curl_prefix/.complete && -f $simdjson_prefix/.complete ]] || [[ $pass == fetched ]]; then break; fi
done
[[ -n $curl_prefix && -n $simdjson_prefix ]] || { say "no source package of curl or simdjson found"; exit 1; }

gtest_prefix=$(prefix_for googletest "$(package_version googletest)" "${gtest_options[*]}")
cli11_prefix=$(prefix_for cli11 "$(package_version libcli11-dev)" "headers")

if [[ ! -f $curl_prefix/.complete ]]; then
  curl_source=$(unpacked_source curl "$curl_version")
  say "building libcurl $curl_version for Windows"
  build_into "$curl_prefix" build_curl &
  curl_build=$!
fi
if [[ ! -f $simdjson_prefix/.complete ]]; then
  simdjson_source=$(unpacked_source simdjson "$simdjson_version")
  say "building simdjson $simdjson_version for Windows"
  build_into "$simdjson_prefix" build_simdjson
fi
if [[ ! -f $gtest_prefix/.complete ]]; then
  say "building GoogleTest for Windows"
  build_into "$gtest_prefix" build_gtest
fi
build_into "$cli11_prefix" build_cli11
if [[ -n ${curl_build:-} ]]; then wait "$curl_build"; fi

echo "$curl_prefix;$simdjson_prefix;$gtest_prefix;$cli11_prefix"

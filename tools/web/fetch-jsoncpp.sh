#!/usr/bin/env bash
# Builds jsoncpp for WebAssembly from Debian's source package of the installed libjsoncpp, so
# that the browser build and the native build read and write documents with the same library.
#   fetch-jsoncpp.sh DEST   leaves the library and headers under DEST/prefix
# It is compiled with the browser's own exception handling, as the web build is: the code that
# throws (the library) and the code that catches (the serializer) must agree on how
# exceptions travel.
set -euo pipefail
dest=$(realpath -m "$1")
prefix=$dest/prefix
flags="-ffp-contract=off -fwasm-exceptions"
[ -f "$prefix/lib/libjsoncpp.a" ] && [ "$(cat "$dest/flags" 2>/dev/null)" = "$flags" ] && exit 0
rm -rf "$dest/build" "$prefix"

version=$(dpkg-query -W -f='${Version}' libjsoncpp-dev 2>/dev/null || true)
[ -n "$version" ] || { echo "libjsoncpp-dev is not installed" >&2; exit 1; }

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
# Source packages come through a deb-src entry for the same suites as the binary ones.
if ! apt-get source --print-uris "libjsoncpp=$version" >/dev/null 2>&1; then
  echo "Adding a deb-src entry for Debian's source packages"
  "${sudo[@]}" tee /etc/apt/sources.list.d/pendra-deb-src.sources >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  "${sudo[@]}" apt-get update -qq
fi

rm -rf "$dest/source"
mkdir -p "$dest/source"
(cd "$dest/source" && apt-get source -qq --download-only "libjsoncpp=$version" >/dev/null &&
 dpkg-source -x --no-check ./*.dsc jsoncpp >/dev/null)

export NODE_PATH=/usr/share/nodejs
emcmake cmake -S "$dest/source/jsoncpp" -B "$dest/build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_CXX_FLAGS="$flags" \
  -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_OBJECT_LIBS=OFF \
  -DJSONCPP_WITH_TESTS=OFF -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF \
  -DJSONCPP_WITH_PKGCONFIG_SUPPORT=ON -DJSONCPP_WITH_CMAKE_PACKAGE=OFF >"$dest/configure.log"
cmake --build "$dest/build" -j "$(nproc)" >"$dest/build.log"
cmake --install "$dest/build" >"$dest/install.log"
echo "$flags" >"$dest/flags"
echo "jsoncpp $version for WebAssembly in $prefix"

#!/bin/sh
# Builds the peer engine's release library from Debian's source package into
# build/peers/release (headers and libchipmunk.a), optimised with -O2 -DNDEBUG: the
# Debian binary package keeps its debug checks. Needs a deb-src entry for the archive.
# Prints a message and exits 0 without building when the source cannot be had.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
out="$root/build/peers"
if [ -f "$out/release/lib/libchipmunk.a" ]; then
    exit 0
fi
mkdir -p "$out/src"
cd "$out/src"
if ! ls -d chipmunk-*/ >/dev/null 2>&1; then
    if ! apt-get source chipmunk >"$out/src/apt-source.log" 2>&1; then
        echo "peer release build skipped: 'apt-get source chipmunk' failed (see $out/src/apt-source.log)"
        exit 0
    fi
fi
src=$(ls -d "$out"/src/chipmunk-*/ | head -n 1)
cmake -S "$src" -B "$out/src/build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" -DBUILD_DEMOS=OFF -DBUILD_SHARED=OFF \
    -DBUILD_STATIC=ON -DINSTALL_STATIC=ON -DCMAKE_INSTALL_PREFIX="$out/release" >"$out/src/cmake.log"
cmake --build "$out/src/build" -j 8 >"$out/src/build.log"
cmake --install "$out/src/build" >"$out/src/install.log"

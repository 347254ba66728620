#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev libjsoncpp-dev
  freeglut3-dev libgl1-mesa-dev libglu1-mesa-dev
  xvfb xauth x11-utils xdotool imagemagick
  clang libclang-rt-14-dev
  doxygen
)

# The web page and its browser test (make web, serve-web, test-web) need these as well; only
# those targets ask for them, with `install-deps.sh web`. The WebAssembly build compiles
# jsoncpp from the source package of the installed libjsoncpp-dev (apt-get source: dpkg-dev).
web_packages=(
  cmake pkg-config libjsoncpp-dev dpkg-dev
  emscripten nodejs chromium python3
)
# Node.js builds that bundle npm conflict with Debian's npm package.
command -v npm >/dev/null || web_packages+=(npm)
if [ "${1:-}" = web ]; then
  packages=("${web_packages[@]}")
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

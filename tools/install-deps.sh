#!/usr/bin/env bash
# Installs the Debian packages a build or the tests need, only when missing.
#
#   tools/install-deps.sh build   what building the engine, the serializer and the application needs
#   tools/install-deps.sh test    that and the test tools (the default)
#   tools/install-deps.sh web     what the web page's build and browser test need
set -euo pipefail

build_packages=(
  build-essential cmake pkg-config
  libjsoncpp-dev
  freeglut3-dev libgl1-mesa-dev libglu1-mesa-dev
)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool imagemagick
  clang libclang-rt-14-dev
  doxygen
  python3
)

# The web page and its browser test (make web, serve-web, test-web) need these; only those
# targets ask for them. The WebAssembly build compiles jsoncpp from the source package of the
# installed libjsoncpp-dev (apt-get source: dpkg-dev).
web_packages=(
  cmake pkg-config libjsoncpp-dev dpkg-dev
  emscripten nodejs chromium python3
)
# Node.js builds that bundle npm conflict with Debian's npm package.
command -v npm >/dev/null || web_packages+=(npm)

case "${1:-test}" in
build) packages=("${build_packages[@]}") ;;
test) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
web) packages=("${web_packages[@]}") ;;
*)
  echo "usage: $0 [build|test|web]" >&2
  exit 2
  ;;
esac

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

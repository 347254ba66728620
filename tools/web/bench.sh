#!/usr/bin/env bash
# Milliseconds per step of the "Pyramid" scene and of a 100-row (5,050-box) pyramid, each over
# its first STEPS steps from rest: the browser build under node, then the same code built
# natively with the release build's optimisation against its libraries.
#   tools/web/bench.sh [STEPS]   (after `make web` and `make build`)
set -euo pipefail
cd "$(dirname "$0")/../.."
steps=${1:-120}
out=build/web-bench
mkdir -p "$out"
g++ -std=c++17 -O2 -DNDEBUG -ffp-contract=off -I. -o "$out/bench-native" \
  tools/web/bench-native.cpp app/web/WebBench.cpp \
  build/release/app/libpendra_scenes.a build/release/app/libpendra_framework.a \
  build/release/engine/libpendra.a
echo "WebAssembly (node $(node --version)):"
node tools/web/bench.mjs build/web "$steps"
echo "native (g++ -O2):"
"$out/bench-native" "$steps"

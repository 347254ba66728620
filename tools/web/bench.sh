#!/usr/bin/env bash
# Milliseconds per step of the "Pyramid" scene and of a 100-row (5,050-box) pyramid, each over
# its first STEPS steps from rest, and per frame of "Pyramid", the full "Tumbler" and "Add Pair
# Stress Test" as bench/ runs them: the browser build under node and the same code built
# natively with the release build's optimisation against its libraries, paired (native, web,
# native, web) so that both see the same machine; the last lines give web / native per row.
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
for round in 1 2; do
  "$out/bench-native" "$steps" >"$out/native-$round.txt"
  node tools/web/bench.mjs build/web "$steps" >"$out/web-$round.txt"
done
echo "native (g++ -O2) and WebAssembly (node $(node --version)), two paired rounds, ms:"
python3 - "$out" <<'RATIOS'
import re, sys
out = sys.argv[1]
def read(name):
    return [(line.split(':')[0], float(re.search(r': ([0-9.]+) ms', line).group(1)))
            for line in open(f'{out}/{name}.txt') if ': ' in line]
rows = [read(f'{kind}-{r}') for r in (1, 2) for kind in ('native', 'web')]
for i, (label, _) in enumerate(rows[0]):
    n = [rows[0][i][1], rows[2][i][1]]
    w = [rows[1][i][1], rows[3][i][1]]
    print(f'{label:38} native {n[0]:8.3f} {n[1]:8.3f}  web {w[0]:8.3f} {w[1]:8.3f}  '
          f'web/native {w[0] / n[0]:.2f} {w[1] / n[1]:.2f}')
RATIOS

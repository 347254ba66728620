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
rounds=${ROUNDS:-5}
for round in $(seq "$rounds"); do
  "$out/bench-native" "$steps" >"$out/native-$round.txt"
  node tools/web/bench.mjs build/web "$steps" >"$out/web-$round.txt"
done
echo "native (g++ -O2) and WebAssembly (node $(node --version)), $rounds paired rounds:"
python3 - "$out" "$rounds" <<'RATIOS'
import re, statistics, sys
out, rounds = sys.argv[1], int(sys.argv[2])
def read(name):
    return [(line.split(':')[0], float(re.search(r': ([0-9.]+) ms', line).group(1)))
            for line in open(f'{out}/{name}.txt') if ': ' in line]
native = [read(f'native-{r}') for r in range(1, rounds + 1)]
web = [read(f'web-{r}') for r in range(1, rounds + 1)]
print(f'{"":38} {"native ms":>10} {"web ms":>10}  web/native per round (median)')
for i, (label, _) in enumerate(native[0]):
    n = [run[i][1] for run in native]
    w = [run[i][1] for run in web]
    ratios = [b / a for a, b in zip(n, w)]
    print(f'{label:38} {statistics.median(n):10.3f} {statistics.median(w):10.3f}  '
          + ' '.join(f'{r:.2f}' for r in ratios) + f'  ({statistics.median(ratios):.2f})')
RATIOS

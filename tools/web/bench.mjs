// The web benchmark's worlds stepped in the WebAssembly module under node.
//   node tools/web/bench.mjs SITE_DIR [STEPS]
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';

const site = resolve(process.argv[2] || 'build/web');
const steps = Number(process.argv[3] || 120);
const createPendra = createRequire(import.meta.url)(join(site, 'pendra.js'));
// The module fetches its binary in a browser; under node it is handed over.
const M = await createPendra({ wasmBinary: readFileSync(join(site, 'pendra.wasm')), print: () => {} });
console.log(`Pyramid scene: ${M._web_bench(0, steps).toFixed(3)} ms per step`);
console.log(`100-row pyramid: ${M._web_bench(1, steps).toFixed(3)} ms per step`);
// bench/peSceneBench.cpp's runs of these scenes, as tools/web/bench-native.cpp runs them.
for (const [title, phase, leadIn, frames] of [['Pyramid', 'first 300 steps', 0, 300], ['Tumbler', 'full', 800, 200],
                                              ['Add Pair Stress Test', 'first 120 steps', 0, 120]]) {
  const time = M.ccall('web_bench_scene', 'number', ['string', 'number', 'number'], [title, leadIn, frames]);
  console.log(`${title}, ${phase}: ${time.toFixed(3)} ms per frame`);
}

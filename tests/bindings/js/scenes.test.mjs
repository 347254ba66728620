// Every scene's world, saved as a JSON document by the native pendra-run, loaded and stepped
// 600 times through the package must end on pendra-run's own checksum for the same document:
// the WebAssembly build gives the native bits. PENDRA_RUN names the runner (default: the
// optimised build's).
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { promisify } from 'node:util';

import pendra, { repository } from './support.mjs';

const run = promisify(execFile);
const runner = process.env.PENDRA_RUN || join(repository, 'build/release/tools/pendra-run');
const steps = 600;
const folder = mkdtempSync(join(tmpdir(), 'pendra-js-scenes-'));
after(() => rmSync(folder, { recursive: true, force: true }));

async function nativeChecksum(index) {
  const file = join(folder, `${index}.json`);
  await run(runner, ['--scene', String(index), '--steps', '0', '--text', 'none', '--json-out', file]);
  const { stdout } = await run(runner, ['--world', file, '--steps', String(steps)]);
  return { file, checksum: /checksum: ([0-9a-f]{16})/.exec(stdout)[1] };
}

const { stdout: list } = await run(runner, ['--list']);
const scenes = list.trim().split('\n').map((line) => line.split('\t'));

test('the package holds every scene\'s checksum', async () => {
  assert.equal(scenes.length, 47);
  const native = new Map();
  // The runner works in parallel while the package steps the worlds one by one.
  const pending = scenes.map(([index]) => nativeChecksum(index).then((r) => native.set(index, r)));
  const mismatches = [];
  await Promise.all(pending);
  for (const [index, title] of scenes) {
    const { file, checksum } = native.get(index);
    const world = pendra.World.fromJSON(readFileSync(file, 'utf8'));
    for (let i = 0; i < steps; i++) world.step(1 / 60, 8, 3);
    if (process.env.PENDRA_JS_VERBOSE) console.log(index, title, world.getBodyCount(), world.checksum(), checksum);
    if (world.checksum() !== checksum) mismatches.push(`${index} ${title}: ${world.checksum()} in JavaScript, ${checksum} native`);
    world.destroy();
  }
  assert.deepEqual(mismatches, []);
});

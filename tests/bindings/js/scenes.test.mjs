// Every scene's world, saved as a JSON document by the native pendra-run, loaded and stepped
// 600 times through the package must end on pendra-run's own checksum for the same document:
// the WebAssembly build gives the native bits. PENDRA_RUN names the runner (default: the
// optimised build's).
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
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

// Snapshots cross between the builds: every scene's state after 100 steps, written natively by
// pendra-run --snapshot-out, restored in JavaScript and stepped 200 more times, must equal
// pendra-run --snapshot-in for the same file; and the JavaScript world's own snapshot, read
// natively, must go on to JavaScript's checksum.
async function snapshotRun(index) {
  const file = join(folder, `${index}.snap`);
  await run(runner, ['--scene', String(index), '--steps', '100', '--text', 'none', '--snapshot-out', file]);
  const { stdout } = await run(runner, ['--snapshot-in', file, '--steps', '200']);
  return { file, checksum: /checksum: ([0-9a-f]{16})/.exec(stdout)[1] };
}

test('snapshots written natively restore in JavaScript, and the other way round', async () => {
  const native = new Map();
  await Promise.all(scenes.map(([index]) => snapshotRun(index).then((r) => native.set(index, r))));
  const mismatches = [];
  for (const [index, title] of scenes) {
    const { file, checksum } = native.get(index);
    const world = new pendra.World();
    world.restoreSnapshot(readFileSync(file));
    const mine = join(folder, `${index}.js.snap`);
    writeFileSync(mine, world.saveSnapshot());
    for (let i = 0; i < 200; i++) world.step(1 / 60, 8, 3);
    if (world.checksum() !== checksum) mismatches.push(`${index} ${title}: ${world.checksum()} restored in JavaScript, ${checksum} native`);
    const { stdout } = await run(runner, ['--snapshot-in', mine, '--steps', '200']);
    const back = /checksum: ([0-9a-f]{16})/.exec(stdout)[1];
    if (back !== checksum) mismatches.push(`${index} ${title}: JavaScript's snapshot goes on to ${back} natively, not ${checksum}`);
    world.destroy();
  }
  assert.deepEqual(mismatches, []);
});

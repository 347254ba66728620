// The package as a user gets it: `npm pack` makes the tarball, which is unpacked into a fresh
// project's node_modules; `import 'pendra'` and `require('pendra')` must both load it by its
// manifest alone and step a world to the same checksum.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';
import { promisify } from 'node:util';

import { packageDir } from './support.mjs';

const run = promisify(execFile);
const project = mkdtempSync(join(tmpdir(), 'pendra-js-user-'));
after(() => rmSync(project, { recursive: true, force: true }));

const program = (load) => `${load}
(async () => {
  await pendra.init();
  const world = new pendra.World({ x: 0, y: -10 });
  world.createBody().createFixture(pendra.Shapes.edge([-10, 0], [10, 0]));
  for (let i = 0; i < 5; i++) {
    world.createBody({ type: 'dynamic', position: [0.1 * i, 1 + 1.1 * i] }).createFixture(pendra.Shapes.box(0.5, 0.5), 1);
  }
  for (let i = 0; i < 200; i++) world.step(1 / 60, 8, 3);
  console.log(pendra.version, world.checksum());
})();
`;

test('npm pack gives a tarball that import and require both load', async () => {
  const { stdout } = await run('npm', ['pack', '--json', '--pack-destination', project, packageDir]);
  const [packed] = JSON.parse(stdout);
  assert.equal(packed.name, 'pendra');
  assert.equal(packed.version, '2.2.2');
  // Exactly these: a link in progress or broken off leaves a .wasm beside its output.
  const files = packed.files.map((f) => f.path).sort();
  assert.deepEqual(files, ['LICENSE', 'README.md', 'dist/pendra-core-cjs.cjs', 'dist/pendra-core.mjs', 'dist/pendra.cjs',
    'dist/pendra.d.cts', 'dist/pendra.d.ts', 'dist/pendra.mjs', 'package.json']);

  const target = join(project, 'node_modules/pendra');
  mkdirSync(target, { recursive: true });
  await run('tar', ['-xzf', join(project, packed.filename), '-C', target, '--strip-components=1']);
  writeFileSync(join(project, 'package.json'), '{ "name": "user", "private": true }');
  writeFileSync(join(project, 'esm.mjs'), program("import pendra from 'pendra';"));
  writeFileSync(join(project, 'named.mjs'), program("import * as pendra from 'pendra';"));
  writeFileSync(join(project, 'cjs.cjs'), program("const pendra = require('pendra');"));
  const outputs = [];
  for (const file of ['esm.mjs', 'named.mjs', 'cjs.cjs']) {
    const { stdout: line } = await run(process.execPath, [file], { cwd: project });
    outputs.push(line.trim());
  }
  assert.match(outputs[0], /^2\.2\.2 [0-9a-f]{16}$/);
  assert.deepEqual(outputs, [outputs[0], outputs[0], outputs[0]]);
  const manifest = JSON.parse(readFileSync(join(target, 'package.json'), 'utf8'));
  assert.equal(manifest.devDependencies, undefined, 'the package has no dependencies of its own');
  assert.equal(manifest.dependencies, undefined);
});

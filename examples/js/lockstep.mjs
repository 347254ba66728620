// @ts-check
// Two copies of one world, stepped apart: one here in JavaScript, one by the native engine
// through `pendra-run --world`. Both end on the same checksum, bit for bit.
//   node lockstep.mjs [PATH_TO_PENDRA_RUN] [STEPS]
// (default: $PENDRA_RUN, else this repository's build/release/tools/pendra-run, else
// pendra-run on the PATH; 600 steps)
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { init, World, Shapes } from 'pendra';

const built = fileURLToPath(new URL('../../build/release/tools/pendra-run', import.meta.url));
const runner = process.argv[2] || process.env.PENDRA_RUN || (existsSync(built) ? built : 'pendra-run');
const steps = Number(process.argv[3] || 600);
if (!Number.isInteger(steps) || steps < 0) {
  console.error(`lockstep.mjs: the step count must be a whole number, not ${process.argv[3]}`);
  process.exit(2);
}

await init();
const world = new World({ x: 0, y: -10 });
const ground = world.createBody();
ground.createFixture(Shapes.chain([[-30, 8], [-20, 0], [20, 0], [30, 8]]));
// A little of everything: boxes, discs and a swinging pendulum knocking into them.
for (let i = 0; i < 30; i++) {
  const body = world.createBody({ type: 'dynamic', position: [-6 + (i % 6) * 1.2, 1 + Math.floor(i / 6) * 1.3], angle: 0.1 * i });
  body.createFixture({ shape: i % 2 ? Shapes.circle(0.45) : Shapes.box(0.45, 0.45), density: 1, friction: 0.4, restitution: 0.1 });
}
const bob = world.createBody({ type: 'dynamic', position: [-16, 12] });
bob.createFixture(Shapes.circle(1.2), 5);
world.createJoint({ type: 'revolute', bodyA: ground, bodyB: bob, anchor: [-6, 12] });

// The document is the world as it is now, floats as exact bit patterns.
const folder = mkdtempSync(join(tmpdir(), 'pendra-lockstep-'));
const file = join(folder, 'world.json');
writeFileSync(file, world.saveJSON());

// The native copy reads the document; so does the JavaScript copy, so both hold their bodies
// in the reader's order, which is the order the checksum walks.
let native;
try {
  native = execFileSync(runner, ['--world', file, '--steps', String(steps)], { encoding: 'utf8' });
} catch (error) {
  rmSync(folder, { recursive: true, force: true });
  const why = /** @type {NodeJS.ErrnoException} */ (error).code === 'ENOENT'
    ? `there is no ${runner}: build it (make build in the repository) or give its path`
    : `${runner} failed: ${/** @type {Error} */ (error).message}`;
  console.error(`lockstep.mjs: ${why}\n  usage: node lockstep.mjs [PATH_TO_PENDRA_RUN] [STEPS]`);
  process.exit(2);
}
const nativeChecksum = /checksum: ([0-9a-f]{16})/.exec(native)?.[1];
const copy = World.fromJSON(world.saveJSON());
for (let i = 0; i < steps; i++) copy.step(1 / 60, 8, 3);
const jsChecksum = copy.checksum();
rmSync(folder, { recursive: true, force: true });

console.log(`native (pendra-run): ${nativeChecksum}`);
console.log(`JavaScript:          ${jsChecksum}`);
console.log(nativeChecksum === jsChecksum ? `the same after ${steps} steps` : 'DIFFERENT');
world.destroy();
copy.destroy();
process.exitCode = nativeChecksum === jsChecksum ? 0 : 1;

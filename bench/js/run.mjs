// The large worlds (docs/performance.md) through the pendra package in Node, beside the same
// worlds in matter-js, paired in one run: for each world Pendra with each of its two solvers
// and matter-js take turns (the order rotates every round), fresh worlds every time, and the
// time of the steps alone is taken (not the building). matter-js runs as a developer gets it
// (its defaults); nothing it runs depends on how Pendra fares.
// Then the standing 100-row pyramid stepped by a JavaScript loop of world.step calls against
// the same steps looped inside the module (world.stepMany), A B A B, ending on one checksum.
//   node run.mjs [--rounds N] [--scale F]   (F < 1 runs that fraction of each world's steps)
import { dirname, join, resolve } from 'node:path';
import { performance } from 'node:perf_hooks';
import { fileURLToPath, pathToFileURL } from 'node:url';
import Matter from 'matter-js';

const here = dirname(fileURLToPath(import.meta.url));
const packageDir = resolve(process.env.PENDRA_JS_PACKAGE || join(here, '../../build/js/pendra'));
const pendra = await import(pathToFileURL(join(packageDir, 'dist/pendra.mjs')).href);
await pendra.init();

const options = { rounds: 3, scale: 1 };
for (let i = 2; i < process.argv.length; i += 2) {
  const [name, value] = [process.argv[i], Number(process.argv[i + 1])];
  if (name === '--rounds' && Number.isInteger(value) && value > 0) options.rounds = value;
  else if (name === '--scale' && value > 0 && value <= 1) options.scale = value;
  else throw new Error(`usage: node run.mjs [--rounds N] [--scale F]; not ${name} ${process.argv[i + 1]}`);
}

const f = Math.fround;
const dt = 1 / 60;
const { Shapes } = pendra;

// Each world as the C++ benchmarks build it (app/framework/LargeWorlds.cpp): gravity (0, −10),
// friction 0.2, restitution 0, 60 Hz, 8 velocity and 3 position iterations, sleeping off; the
// solver is the one being measured (the builders below make the world while it is set).
const solvers = ['sequential-impulse', 'soft-step'];
let solver = solvers[0];
function pendraWorld() {
  const world = new pendra.World({ x: 0, y: -10 });
  world.setAllowSleeping(false);
  world.setSolver(solver);
  return world;
}

function pendraPyramid(rows) {
  const world = pendraWorld();
  const halfWidth = f(0.5625 * rows);
  world.createBody().createFixture(Shapes.edge([f(-halfWidth - 20), 0], [f(halfWidth + 20), 0]));
  // The positions are summed in single precision, as the C++ builder sums them.
  let rowX = f(-halfWidth + 0.5);
  let rowY = 0.5;
  for (let i = 0; i < rows; i++) {
    let x = rowX;
    for (let j = i; j < rows; j++) {
      world.createBody({ type: 'dynamic', position: [x, rowY] }).createFixture(Shapes.box(0.5, 0.5), 5);
      x = f(x + 1.125);
    }
    rowX = f(rowX + 0.5625);
    rowY = f(rowY + 1);
  }
  return world;
}

function pendraRain() {
  const world = pendraWorld();
  const ground = world.createBody();
  ground.createFixture(Shapes.edge([-20, 0], [20, 0]));
  ground.createFixture(Shapes.edge([-20, 0], [-20, 60]));
  ground.createFixture(Shapes.edge([20, 0], [20, 60]));
  for (let layer = 0; layer < 50; layer++) {
    const shift = layer & 1 ? f(0.3) : 0;
    for (let column = 0; column < 40; column++) {
      const position = [f(f(-19 + f(f(0.95) * column)) + shift), f(4 + layer)];
      world.createBody({ type: 'dynamic', position }).createFixture(Shapes.circle(0.25), 1);
    }
  }
  return world;
}

function pendraTumbler() {
  const world = pendraWorld();
  const ground = world.createBody();
  const container = world.createBody({ type: 'dynamic', allowSleep: false, position: [0, 10] });
  for (const [hx, hy, cx, cy] of [[0.5, 10, 10, 0], [0.5, 10, -10, 0], [10, 0.5, 0, 10], [10, 0.5, 0, -10]]) {
    container.createFixture(Shapes.box(hx, hy, [cx, cy], 0), 5);
  }
  world.createJoint({ type: 'revolute', bodyA: ground, bodyB: container, anchor: [0, 10], enableMotor: true,
    motorSpeed: f(0.05 * f(Math.PI)), maxMotorTorque: 1e8 });
  return world;
}

function feedPendraTumbler(world, step) {
  if (step < 800) world.createBody({ type: 'dynamic', position: [0, 10] }).createFixture(Shapes.box(0.125, 0.125), 1);
}

// matter-js works in pixels with y down: 20 px to the metre, its defaults otherwise (the
// iterations, slop and density a developer starts with), sleeping off. It has no edges and
// no motors: the ground is a thin static box and the tumbler's container a static compound
// turned by the same angle each step.
const S = 20;
function matterEngine() {
  return Matter.Engine.create({ gravity: { x: 0, y: 1, scale: (10 * S) / 1e6 }, enableSleeping: false });
}
const material = { friction: 0.2, restitution: 0 };
function matterGround(left, right, y = 0) {
  const thickness = 10;
  return Matter.Bodies.rectangle(((left + right) / 2) * S, -y * S + thickness / 2, (right - left) * S, thickness, { isStatic: true, ...material });
}

function matterPyramid(rows) {
  const engine = matterEngine();
  const halfWidth = 0.5625 * rows;
  const bodies = [matterGround(-halfWidth - 20, halfWidth + 20)];
  for (let i = 0; i < rows; i++) {
    for (let j = i; j < rows; j++) {
      const x = -halfWidth + 0.5 + 0.5625 * i + 1.125 * (j - i);
      bodies.push(Matter.Bodies.rectangle(x * S, -(0.5 + i) * S, S, S, material));
    }
  }
  Matter.Composite.add(engine.world, bodies);
  return { engine };
}

function matterRain() {
  const engine = matterEngine();
  const wall = (x) => Matter.Bodies.rectangle(x * S, -30 * S, 10, 60 * S, { isStatic: true, ...material });
  const bodies = [matterGround(-20, 20), wall(-20.25), wall(20.25)];
  for (let layer = 0; layer < 50; layer++) {
    for (let column = 0; column < 40; column++) {
      const x = -19 + 0.95 * column + (layer & 1 ? 0.3 : 0);
      bodies.push(Matter.Bodies.circle(x * S, -(4 + layer) * S, 0.25 * S, material));
    }
  }
  Matter.Composite.add(engine.world, bodies);
  return { engine };
}

function matterTumbler() {
  const engine = matterEngine();
  const part = (cx, cy, w, h) => Matter.Bodies.rectangle(cx * S, -(10 + cy) * S, w * S, h * S, material);
  const container = Matter.Body.create({ parts: [part(10, 0, 1, 20), part(-10, 0, 1, 20), part(0, 10, 20, 1), part(0, -10, 20, 1)], isStatic: true, ...material });
  Matter.Composite.add(engine.world, [container]);
  return { engine, container };
}

function feedMatterTumbler(world, step) {
  if (step < 800) Matter.Composite.add(world.engine.world, Matter.Bodies.rectangle(0, -10 * S, 0.25 * S, 0.25 * S, material));
  // Counter-clockwise in the y-up world is clockwise on matter's y-down screen.
  const turn = -0.05 * Math.PI * dt;
  Matter.Body.setAngularVelocity(world.container, turn);
  Matter.Body.rotate(world.container, turn);
}

// The highest dynamic body's centre (metres, y up) and how many ended below the escape height.
function pendraEnd(world, escape) {
  const states = world.getBodyStates();
  let top = -Infinity;
  let escaped = 0;
  world.getBodyList().forEach((body, i) => {
    if (body.getType() !== 'dynamic') return;
    const y = states[6 * i + 1];
    top = Math.max(top, y);
    if (y < escape) escaped++;
  });
  return { top, escaped, bodies: world.getBodyCount() };
}

function matterEnd(world, escape) {
  let top = -Infinity;
  let escaped = 0;
  const bodies = Matter.Composite.allBodies(world.engine.world).filter((b) => !b.isStatic);
  for (const body of bodies) {
    const y = -body.position.y / S;
    top = Math.max(top, y);
    if (y < escape) escaped++;
  }
  return { top, escaped, bodies: bodies.length };
}

const worlds = [
  { name: 'standing pyramid 100', steps: 500, escape: -1,
    pendra: () => pendraPyramid(100), matter: () => matterPyramid(100) },
  { name: 'rain', steps: 1000, escape: -1, pendra: pendraRain, matter: matterRain },
  { name: 'tumbler', steps: 1000, escape: -5, pendra: pendraTumbler, matter: matterTumbler,
    feedPendra: feedPendraTumbler, feedMatter: feedMatterTumbler },
];

function runPendra(entry, steps, kind) {
  solver = kind;
  const world = entry.pendra();
  const start = performance.now();
  for (let i = 0; i < steps; i++) {
    if (entry.feedPendra) entry.feedPendra(world, i);
    world.step(dt, 8, 3);
  }
  const ms = (performance.now() - start) / steps;
  const end = pendraEnd(world, entry.escape);
  world.destroy();
  return { ms, ...end };
}

function runMatter(entry, steps) {
  const world = entry.matter();
  const start = performance.now();
  for (let i = 0; i < steps; i++) {
    if (entry.feedMatter) entry.feedMatter(world, i);
    Matter.Engine.update(world.engine, 1000 * dt);
  }
  const ms = (performance.now() - start) / steps;
  const end = matterEnd(world, entry.escape);
  Matter.Engine.clear(world.engine);
  return { ms, ...end };
}

const mean = (values) => values.reduce((a, b) => a + b, 0) / values.length;
const fixed = (v, d = 2) => v.toFixed(d);
const target = 0.25;

console.log(`pendra ${pendra.version} (WebAssembly, Node ${process.version}) beside matter-js ${Matter.version}; ` +
  `${options.rounds} rounds, the three runs of a world taking turns, steps × ${options.scale}`);
console.log('');
console.log(`| world | steps | Pendra solver | Pendra ms/step | matter-js ms/step | Pendra / matter-js | at most ${target} | top at end: Pendra, matter-js (m) | escaped: Pendra, matter-js |`);
console.log('| --- | ---: | --- | ---: | ---: | ---: | --- | --- | --- |');
for (const entry of worlds) {
  const steps = Math.max(1, Math.round(entry.steps * options.scale));
  const runs = [...solvers.map((kind) => () => runPendra(entry, steps, kind)), () => runMatter(entry, steps)];
  const results = runs.map(() => []);
  for (let round = 0; round < options.rounds; round++) {
    for (let k = 0; k < runs.length; k++) {
      const i = (k + round) % runs.length;
      results[i].push(runs[i]());
    }
  }
  const m = results[solvers.length];
  solvers.forEach((kind, s) => {
    const p = results[s];
    const ratios = p.map((r, i) => r.ms / m[i].ms);
    const ratio = mean(ratios);
    console.log(`| ${entry.name} | ${steps} | ${kind} | ${fixed(mean(p.map((r) => r.ms)))} | ${fixed(mean(m.map((r) => r.ms)))} | ` +
      `${fixed(ratio, 3)} (rounds: ${ratios.map((r) => fixed(r, 3)).join(', ')}) | ${ratio <= target ? 'yes' : 'no'} | ` +
      `${fixed(p[0].top)}, ${fixed(m[0].top)} | ${p[0].escaped}, ${m[0].escaped} |`);
  });
}

// The binding's share: the same pyramid, JavaScript calling step 500 times, or the module
// looping 500 steps itself, with each solver.
console.log('');
console.log('| standing pyramid 100 | Pendra solver | steps | JavaScript loop of step() ms/step | loop inside the module ms/step | ratio |');
console.log('| --- | --- | ---: | ---: | ---: | ---: |');
const steps = Math.max(1, Math.round(500 * options.scale));
for (const kind of solvers) {
  solver = kind;
  const loop = [];
  const inModule = [];
  const checksums = new Set();
  for (let round = 0; round < options.rounds; round++) {
    let world = pendraPyramid(100);
    let start = performance.now();
    for (let i = 0; i < steps; i++) world.step(dt, 8, 3);
    loop.push((performance.now() - start) / steps);
    checksums.add(world.checksum());
    world.destroy();
    world = pendraPyramid(100);
    start = performance.now();
    world.stepMany(dt, 8, 3, steps);
    inModule.push((performance.now() - start) / steps);
    checksums.add(world.checksum());
    world.destroy();
  }
  const ratios = loop.map((ms, i) => ms / inModule[i]);
  console.log(`| ${checksums.size === 1 ? 'same checksum' : 'CHECKSUMS DIFFER'} | ${kind} | ${steps} | ${fixed(mean(loop))} | ${fixed(mean(inModule))} | ` +
    `${fixed(mean(ratios), 3)} (rounds: ${ratios.map((r) => fixed(r, 3)).join(', ')}) |`);
  if (checksums.size !== 1) process.exitCode = 1;
}

// Mistakes a caller makes: every one must throw an Error with a message, leave the world as it
// was and keep the module alive; destroyed handles must throw instead of reaching freed memory;
// and creating and destroying worlds must not grow the module's heap.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';

import { execFile } from 'node:child_process';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { promisify } from 'node:util';

import pendra, { groundWorld, packageDir, steps } from './support.mjs';

const { World, Shapes } = pendra;

function fixtureWorld() {
  const { world, ground } = groundWorld();
  const a = world.createBody({ type: 'dynamic', position: { x: 0, y: 2 } });
  const fixture = a.createFixture(Shapes.box(0.5, 0.5), 1);
  const b = world.createBody({ type: 'dynamic', position: { x: 2, y: 2 } });
  b.createFixture(Shapes.circle(0.5), 1);
  const other = new World();
  const stranger = other.createBody({ type: 'dynamic' });
  const distance = world.createJoint({ type: 'distance', bodyA: a, bodyB: b, anchorA: { x: 0, y: 2 }, anchorB: { x: 2, y: 2 } });
  const hinge = world.createJoint({ type: 'revolute', bodyA: ground, bodyB: b, anchor: { x: 2, y: 2 } });
  const empty = world.createBody({ type: 'dynamic', position: { x: -5, y: 5 } });
  const tree = new pendra.DynamicTree();
  return { world, ground, a, b, fixture, other, stranger, distance, hinge, empty, tree };
}

// Each case: what is called, and what the message must say.
const badCalls = [
  ['NaN gravity', (s) => new World({ x: NaN, y: 0 }), /finite/],
  ['gravity of strings', () => new World({ x: '0', y: '1' }), /must be a number/],
  ['gravity not a vector', () => new World(5), /vector/],
  ['body position Infinity', (s) => s.world.createBody({ position: { x: Infinity, y: 0 } }), /finite/],
  ['body position beyond the range', (s) => s.world.createBody({ position: { x: 1e30, y: 0 } }), /out of range/],
  ['unknown body type', (s) => s.world.createBody({ type: 'wobbly' }), /static/],
  ['misspelt body member', (s) => s.world.createBody({ positon: { x: 0, y: 0 } }), /no member "positon"/],
  ['negative damping', (s) => s.world.createBody({ linearDamping: -1 }), /negative/],
  ['body definition not an object', (s) => s.world.createBody('dynamic'), /object/],
  ['fixture without a shape', (s) => s.a.createFixture({ density: 1 }), /shape/],
  ['unknown shape type', (s) => s.a.createFixture({ type: 'star' }), /type must be/],
  ['circle of radius 0', (s) => s.a.createFixture(Shapes.circle(0)), /positive/],
  ['circle of NaN radius', (s) => s.a.createFixture(Shapes.circle(NaN)), /finite/],
  ['polygon of 2 points', (s) => s.a.createFixture(Shapes.polygon([[0, 0], [1, 0]])), /3 to 8/],
  ['polygon of 9 points', (s) => s.a.createFixture(Shapes.polygon(Array.from({ length: 9 }, (_, i) => [Math.cos(i), Math.sin(i)]))), /3 to 8/],
  ['polygon of collinear points', (s) => s.a.createFixture(Shapes.polygon([[0, 0], [1, 0], [2, 0]])), /no area/],
  ['polygon vertex of a string', (s) => s.a.createFixture(Shapes.polygon([[0, 0], [1, 'a'], [0, 1]])), /number/],
  ['edge of one point', (s) => s.a.createFixture(Shapes.edge([0, 0], [0, 0])), /too close/],
  ['chain with a repeated point', (s) => s.a.createFixture(Shapes.chain([[0, 0], [0, 0], [1, 1]])), /too close/],
  ['loop of 2 points', (s) => s.a.createFixture(Shapes.loop([[0, 0], [1, 0]])), /at least 3/],
  ['negative density', (s) => s.a.createFixture(Shapes.box(1, 1), -1), /negative/],
  ['density too small to invert the mass', (s) => s.empty.createFixture({ shape: Shapes.box(0.5, 0.5), density: 1e-45 }), /mass or inertia/],
  ['filter bits beyond 16', (s) => s.a.createFixture({ shape: Shapes.box(1, 1), filter: { categoryBits: 0x10000 } }), /integer/],
  ['setTransform with NaN angle', (s) => s.a.setTransform({ x: 0, y: 0 }, NaN), /finite/],
  ['applyForce without a point', (s) => s.a.applyForce({ x: 1, y: 0 }), /vector/],
  ['setLinearVelocity of null', (s) => s.a.setLinearVelocity(null), /vector/],
  ['setType of a number', (s) => s.a.setType(2), /static/],
  ['setMassData with an inertia below m·c²', (s) => s.a.setMassData({ mass: 1, center: { x: 2, y: 0 }, I: 1 }), /inertia/],
  ['step of NaN', (s) => s.world.step(NaN), /finite/],
  ['step of negative time', (s) => s.world.step(-1 / 60), /negative/],
  ['step of fractional iterations', (s) => s.world.step(1 / 60, 2.5, 3), /integer/],
  ['joint of unknown type', (s) => s.world.createJoint({ type: 'hinge', bodyA: s.a, bodyB: s.b }), /type must be/],
  ['joint between two worlds', (s) => s.world.createJoint({ type: 'revolute', bodyA: s.a, bodyB: s.stranger, anchor: [0, 0] }), /another world/],
  ['joint of one body twice', (s) => s.world.createJoint({ type: 'weld', bodyA: s.a, bodyB: s.a }), /same body/],
  ['joint with a body of a string', (s) => s.world.createJoint({ type: 'weld', bodyA: 'a', bodyB: s.b }), /must be a Body/],
  ['joint with a fixture for a body', (s) => s.world.createJoint({ type: 'weld', bodyA: s.fixture, bodyB: s.b }), /must be a Body/],
  ['prismatic anchor without an axis', (s) => s.world.createJoint({ type: 'prismatic', bodyA: s.a, bodyB: s.b, anchor: [0, 0] }), /go together/],
  ['prismatic axis of zero length', (s) => s.world.createJoint({ type: 'prismatic', bodyA: s.a, bodyB: s.b, anchor: [0, 0], axis: [0, 0] }), /direction/],
  ['revolute limits the wrong way round', (s) => s.world.createJoint({ type: 'revolute', bodyA: s.a, bodyB: s.b, lowerAngle: 1, upperAngle: -1 }), /above/],
  ['gear of a distance joint', (s) => s.world.createJoint({ type: 'gear', joint1: s.distance, joint2: s.distance }), /revolute and prismatic/],
  ['pulley without ground anchors', (s) => s.world.createJoint({ type: 'pulley', bodyA: s.a, bodyB: s.b }), /groundAnchorA/],
  ['setLimits the wrong way round', (s) => s.hinge.setLimits(1, -1), /above/],
  ['destroying a fixture of another body', (s) => s.b.destroyFixture(s.fixture), /another body/],
  ['destroying a body of another world', (s) => s.world.destroyBody(s.stranger), /another world/],
  ['queryAABB without a callback', (s) => s.world.queryAABB({ lowerBound: [0, 0], upperBound: [1, 1] }), /callback/],
  ['queryAABB with an inverted box', (s) => s.world.queryAABB({ lowerBound: [1, 1], upperBound: [0, 0] }, () => true), /lowerBound/],
  ['rayCast callback returning a string', (s) => s.world.rayCast([-5, 0.5], [5, 2.5], () => 'yes'), /must return a number/],
  ['draw flags beyond the bits', (s) => { s.world.setDebugDraw({}); s.world.drawDebugData(64); }, /integer/],
  ['a contact listener of a number', (s) => s.world.setContactListener(3), /listener/],
  ['fromJSON of a number', () => World.fromJSON(3), /fromJSON/],
  ['a snapshot of random bytes', (s) => s.world.restoreSnapshot(new Uint8Array(200).map((_, i) => (i * 37) & 255)), /restoreSnapshot/],
  ['a snapshot of a string', (s) => s.world.restoreSnapshot('snapshot'), /Uint8Array/],
  ['a tree proxy of an inverted box', (s) => s.tree.createProxy({ lowerBound: [1, 1], upperBound: [0, 0] }), /lowerBound/],
  ['a tree proxy that was never made', (s) => s.tree.destroyProxy(7), /no proxy/],
  ['fromJSON of broken text', () => World.fromJSON('{"body": ['), /fromJSON/],
  ['fromJSON of text nested 5,000 deep', () => World.fromJSON(`{"a": ${'['.repeat(5000)}${']'.repeat(5000)}}`), /nests deeper/],
];

describe('bad arguments', () => {
  for (const [name, call, message] of badCalls) {
    test(`${name}: an Error with a message, the world unchanged`, () => {
      const s = fixtureWorld();
      const before = { bodies: s.world.getBodyCount(), joints: s.world.getJointCount(), fixtures: s.a.getFixtureList().length, checksum: s.world.checksum() };
      assert.throws(() => call(s), (error) => error instanceof Error && message.test(error.message), `${name}`);
      assert.deepEqual({ bodies: s.world.getBodyCount(), joints: s.world.getJointCount(), fixtures: s.a.getFixtureList().length, checksum: s.world.checksum() }, before);
      steps(s.world, 5);
      s.world.destroy();
      s.other.destroy();
      s.tree.destroy();
    });
  }
});

describe('handles', () => {
  // After each way of destroying, every handle it took must throw on use, and nothing else.
  const destructions = [
    ['a body', (s) => s.a.destroy(), ['a', 'fixture', 'distance']],
    ['a fixture', (s) => s.fixture.destroy(), ['fixture']],
    ['a joint', (s) => s.distance.destroy(), ['distance']],
    ['the world', (s) => s.world.destroy(), ['a', 'b', 'ground', 'fixture', 'distance']],
  ];
  const uses = { a: (h) => h.getPosition(), b: (h) => h.getMass(), ground: (h) => h.getType(), fixture: (h) => h.getShape(), distance: (h) => h.getLength() };
  for (const [name, destroy, dead] of destructions) {
    test(`destroying ${name} retires exactly its handles`, () => {
      const s = fixtureWorld();
      destroy(s);
      for (const key of Object.keys(uses)) {
        if (dead.includes(key)) {
          assert.ok(s[key].isDestroyed(), `${key} is destroyed`);
          assert.throws(() => uses[key](s[key]), /was destroyed/, `${key} throws`);
        } else {
          assert.doesNotThrow(() => uses[key](s[key]), `${key} still works`);
        }
      }
      s.tree.destroy();
      if (!s.world.isDestroyed()) {
        if (s.a.isDestroyed()) assert.throws(() => s.world.destroyBody(s.a), /was destroyed/);
        steps(s.world, 10);
        s.world.destroy();
      }
      assert.throws(() => s.world.step(1 / 60), /World was destroyed/);
      assert.throws(() => s.world.createBody(), /World was destroyed/);
      s.other.destroy();
    });
  }

  test('a new object at a freed address does not bring an old handle back', () => {
    const { world } = groundWorld();
    const old = world.createBody({ type: 'dynamic', position: { x: 1, y: 1 } });
    old.destroy();
    const fresh = world.createBody({ type: 'dynamic', position: { x: 7, y: 7 } });
    assert.throws(() => old.getPosition(), /destroyed/);
    assert.deepEqual(fresh.getPosition(), { x: 7, y: 7 });
    assert.equal(world.getBodyList()[0], fresh);
    world.destroy();
  });

  test('a loaded world hands out one handle per body, with user data kept', () => {
    const { world } = groundWorld();
    world.createBody({ type: 'dynamic' }).createFixture(Shapes.circle(1), 1);
    const loaded = World.fromJSON(world.saveJSON());
    const [first] = loaded.getBodyList();
    first.userData = { hp: 3 };
    assert.equal(loaded.getBodyList()[0], first);
    assert.deepEqual(loaded.getBodyList()[0].userData, { hp: 3 });
    assert.equal(first.getFixtureList()[0].getBody(), first);
    world.destroy();
    loaded.destroy();
  });
});

describe('memory', () => {
  // A small world with every kind of object, stepped so that contacts, islands and the
  // solver's stack memory are all used, then destroyed.
  function cycle(i) {
    const world = new World({ x: 0, y: -10 });
    const ground = world.createBody();
    ground.createFixture(Shapes.chain([[-10, 0], [0, 0], [10, 0]]));
    const a = world.createBody({ type: 'dynamic', position: { x: 0, y: 0.5 + (i % 3) } });
    a.createFixture(Shapes.box(0.5, 0.5), 1);
    const b = world.createBody({ type: 'dynamic', position: { x: 1.5, y: 0.5 } });
    b.createFixture(Shapes.circle(0.5), 1);
    world.createJoint({ type: 'revolute', bodyA: ground, bodyB: b, anchor: [1.5, 0.5] });
    world.setContactListener({ beginContact() {} });
    // Every other pair of worlds on the soft-step solver, whose lanes have buffers of their own.
    if (i % 4 >= 2) world.setSolver('soft-step');
    for (let k = 0; k < 3; k++) world.step(1 / 60, 8, 3);
    if (i % 2) world.destroyBody(a);
    world.destroy();
  }

  test('10,000 worlds created and destroyed leave the module heap as it was', () => {
    for (let i = 0; i < 100; i++) cycle(i);
    const before = pendra.heapStats();
    for (let i = 0; i < 10000; i++) cycle(i);
    const after = pendra.heapStats();
    assert.equal(after.inUse, before.inUse, `bytes in use: ${before.inUse} before, ${after.inUse} after`);
    assert.equal(after.heapSize, before.heapSize);
  });

  test('worlds dropped without destroy() are freed once collected', async () => {
    setFlagsFromString('--expose-gc');
    const gc = runInNewContext('gc');
    const drop = () => {
      const world = new World();
      world.setContactListener({ beginContact() {} });
      world.createBody({ type: 'dynamic', position: [0, 1] }).createFixture(Shapes.box(0.5, 0.5), 1);
      world.createBody().createFixture(Shapes.edge([-5, 0], [5, 0]));
      world.step(1 / 60);
    };
    const before = pendra.heapStats().inUse;
    for (let i = 0; i < 200; i++) drop();
    assert.ok(pendra.heapStats().inUse > before);
    for (let i = 0; i < 20 && pendra.heapStats().inUse !== before; i++) {
      gc();
      await new Promise((done) => setTimeout(done, 10));
    }
    assert.equal(pendra.heapStats().inUse, before);
  });

  test('refused calls, repeated, leave the heap as it was', () => {
    const round = () => {
      const s = fixtureWorld();
      for (const [, call] of badCalls) {
        try { call(s); } catch { /* expected */ }
      }
      try { World.fromJSON('{"body": [{"type": 2, "fixture": [{"polygon": {"vertices": {"x": [0, 1], "y": [0, 0]}}}]}]}').destroy(); } catch { /* refused */ }
      s.world.destroy();
      s.other.destroy();
      s.tree.destroy();
    };
    for (let i = 0; i < 5; i++) round();
    const before = pendra.heapStats();
    for (let i = 0; i < 200; i++) round();
    const after = pendra.heapStats();
    assert.equal(after.inUse, before.inUse);
  });
});

// A browser too old for the module must get a rejected init() that says what is missing, not
// a promise that never settles or the toolchain's own abort text. Its refusal is simulated in
// a process of its own, where the module was never loaded.
test('init rejects with what the module needs when WebAssembly refuses it', async () => {
  const entry = pathToFileURL(join(packageDir, 'dist/pendra.mjs')).href;
  const script = `
    WebAssembly.instantiate = () => Promise.reject(new WebAssembly.CompileError('unknown opcode'));
    const pendra = await import(${JSON.stringify(entry)});
    const timer = setTimeout(() => { console.log('pending'); process.exit(0); }, 5000);
    const settle = (line) => { clearTimeout(timer); console.log(line); };
    pendra.init().then(() => settle('loaded'), (e) => settle(\`\${e instanceof Error} \${e.message}\`));`;
  const { stdout } = await promisify(execFile)(process.execPath, ['--input-type=module', '-e', script]);
  assert.match(stdout, /^true pendra could not load its WebAssembly module; .*SIMD.*unknown opcode/);
});

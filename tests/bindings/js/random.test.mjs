// Random sequences of calls, good and bad, from a fixed seed: every call either works or throws
// an Error with a message; none may trap the module (a WebAssembly.RuntimeError), throw
// something that is not an Error, or leave memory behind once the worlds are destroyed.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import pendra from './support.mjs';

const { World, Shapes, Collision } = pendra;

function generator(seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    int: (n) => Math.floor(next() * n),
    pick: (list) => list[Math.floor(next() * list.length)],
  };
}

const JOINTS = ['revolute', 'prismatic', 'distance', 'pulley', 'mouse', 'gear', 'wheel', 'weld', 'friction', 'rope'];

function session(seed, operations) {
  const r = generator(seed);
  // Mostly sound numbers, sometimes the values a careless caller passes.
  const number = () => r.pick([r.next() * 10 - 5, r.next() * 10 - 5, r.next() * 10 - 5, 0, 1, -1, NaN, Infinity, 1e30, '3', undefined, null]);
  const point = () => (r.next() < 0.9 ? [r.next() * 20 - 10, r.next() * 20] : r.pick([[NaN, 0], { x: 1 }, 'p', null, [1, 2, 3]]));
  const shape = () => r.pick([
    () => Shapes.circle(r.next() < 0.9 ? 0.1 + r.next() : number()),
    () => Shapes.box(0.1 + r.next(), r.next() < 0.9 ? 0.1 + r.next() : number(), point(), r.next()),
    () => Shapes.polygon(Array.from({ length: r.int(10) }, () => [r.next() * 2 - 1, r.next() * 2 - 1])),
    () => Shapes.edge(point(), point()),
    () => Shapes.chain(Array.from({ length: 1 + r.int(5) }, point)),
    () => Shapes.loop(Array.from({ length: 2 + r.int(5) }, point)),
    () => ({ type: r.pick(['circle', 'blob', 7]) }),
  ])();
  const worlds = [];
  const bodies = [];
  const joints = [];
  const fixtures = [];
  const callbacks = [];
  const trees = [];
  const snapshots = [];
  const proxies = [];
  const box = () => { const p = point(); return r.next() < 0.9 && Array.isArray(p) ? { lowerBound: p, upperBound: [p[0] + r.next(), p[1] + r.next()] } : { lowerBound: point(), upperBound: point() }; };
  const anyOf = (list) => (list.length ? r.pick(list) : undefined);
  const listener = {
    beginContact(c) { callbacks.push(() => c.isTouching()); if (r.next() < 0.2) c.getFixtureA().getBody().getWorld().createBody(); },
    preSolve(c) { c.setFriction(r.next()); if (r.next() < 0.3) c.setEnabled(false); if (r.next() < 0.05) throw new Error('from preSolve'); },
    postSolve(c, impulse) { void impulse.normalImpulses; if (r.next() < 0.1) anyOf(bodies)?.destroy(); },
    endContact(c) { void c.getFixtureB(); },
  };
  const ops = [
    () => { const w = new World(r.next() < 0.95 ? { x: 0, y: -10 } : point()); worlds.push(w); w.setContactListener(r.next() < 0.5 ? listener : null); },
    () => bodies.push(anyOf(worlds)?.createBody({ type: r.pick(['static', 'dynamic', 'dynamic', 'kinematic', 'wobbly']), position: point(), angle: number(), bullet: r.next() < 0.1 })),
    () => fixtures.push(anyOf(bodies)?.createFixture({ shape: shape(), density: r.next() < 0.9 ? r.next() * 3 : number(), friction: r.next() })),
    () => {
      const type = r.pick(JOINTS);
      const def = { type, bodyA: anyOf(bodies), bodyB: anyOf(bodies), anchor: point(), axis: point(), anchorA: point(), anchorB: point(),
        groundAnchorA: point(), groundAnchorB: point(), target: point(), maxLength: r.next() * 3, joint1: anyOf(joints), joint2: anyOf(joints), maxForce: 100 };
      for (const key of Object.keys(def)) if (r.next() < 0.3 && key !== 'type') delete def[key];
      joints.push(anyOf(worlds)?.createJoint(def));
    },
    () => anyOf(worlds)?.step(r.next() < 0.9 ? 1 / 60 : number(), r.pick([8, 1, 0, 2.5]), 3),
    () => anyOf(bodies)?.destroy(),
    () => anyOf(joints)?.destroy(),
    () => anyOf(fixtures)?.destroy(),
    () => anyOf(bodies)?.setTransform(point(), number()),
    () => anyOf(bodies)?.applyLinearImpulse(point(), point()),
    () => anyOf(bodies)?.setType(r.pick(['static', 'dynamic', 'kinematic'])),
    () => anyOf(bodies)?.setActive(r.next() < 0.5),
    () => anyOf(bodies)?.setMassData({ mass: number(), center: point(), I: number() }),
    () => anyOf(fixtures)?.setFilterData({ groupIndex: r.pick([-1, 0, 1, 1.5, 40000]) }),
    () => anyOf(worlds)?.rayCast(point(), point(), () => r.pick([-1, 0, 0.5, 1])),
    () => anyOf(worlds)?.queryAABB({ lowerBound: [-5, -5], upperBound: [5, 5] }, () => r.next() < 0.9),
    () => { const w = anyOf(worlds); if (w) worlds.push(World.fromJSON(w.saveJSON({ decimal: r.next() < 0.5 }))); },
    () => anyOf(worlds)?.destroy(),
    () => anyOf(callbacks)?.(),
    () => anyOf(joints)?.getReactionForce(60),
    () => anyOf(worlds)?.shiftOrigin(point()),
    () => anyOf(worlds)?.setSolverSettings({ solver: r.pick(['soft-step', 'soft-step', 'sequential-impulse', 'stiff']), subSteps: r.pick([1, 4, 8, 0, 2.5]) }),
    () => Collision.distance(shape(), { position: point(), angle: number() }, shape(), { position: point() }),
    () => Collision.testOverlap(shape(), { position: point() }, shape(), undefined, r.int(3), r.int(2)),
    () => Collision.timeOfImpact(shape(), { c0: point(), c: point(), a: number() }, shape(), { c0: point(), c: point() }, r.next()),
    () => Collision.collidePolygons(shape(), { angle: number() }, shape(), { position: point() }),
    () => { const w = anyOf(worlds); if (w) snapshots.push(w.saveSnapshot()); },
    () => {
      const bytes = anyOf(snapshots);
      if (bytes && r.next() < 0.3) bytes[r.int(bytes.length)] ^= 1 + r.int(255);
      anyOf(worlds)?.restoreSnapshot(bytes ?? new Uint8Array(r.int(64)));
    },
    () => trees.push(new pendra.DynamicTree()),
    () => proxies.push(anyOf(trees)?.createProxy(box(), r.next())),
    () => anyOf(trees)?.destroyProxy(r.pick([anyOf(proxies), r.int(40), -1, 'x'])),
    () => anyOf(trees)?.moveProxy(anyOf(proxies), box(), point()),
    () => { const t = anyOf(trees); t?.query(box(), (id) => { if (r.next() < 0.1) t.destroyProxy(id); return r.next() < 0.9; }); },
    () => anyOf(trees)?.rayCast({ p1: point(), p2: point() }, (input) => r.pick([input.maxFraction, 0, -1, 'no'])),
    () => anyOf(trees)?.destroy(),
  ];
  let failures = 0;
  for (let i = 0; i < operations; i++) {
    try {
      r.pick(ops)();
    } catch (error) {
      if (error instanceof WebAssembly.RuntimeError || !(error instanceof Error) || !error.message) {
        throw new Error(`operation ${i} of seed ${seed} threw ${error instanceof Error ? error.stack : String(error)}`);
      }
      failures++;
    }
  }
  for (const w of worlds) if (!w.isDestroyed() && !w.isLocked()) w.destroy();
  for (const t of trees) t.destroy();
  return failures;
}

test('random call sequences throw only Errors and leave the heap as it was', () => {
  session(1, 500);
  const before = pendra.heapStats().inUse;
  let refused = 0;
  const seeds = Number(process.env.PENDRA_JS_RANDOM_SEEDS || 40);
  for (let seed = 2; seed < 2 + seeds; seed++) refused += session(seed, 500);
  assert.ok(refused > 1000, `most sessions meet mistakes (${refused} refused)`);
  assert.equal(pendra.heapStats().inUse, before);
  const world = new World();
  world.createBody({ type: 'dynamic' }).createFixture(Shapes.circle(1), 1);
  world.step(1 / 60);
  assert.match(world.checksum(), /^[0-9a-f]{16}$/);
  world.destroy();
});

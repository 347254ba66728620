// The package's API from JavaScript: shapes, joints, callbacks, queries, drawing, documents and
// handles, with a table of cases wherever the cases share a shape.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';

import pendra, { groundWorld, steps } from './support.mjs';

const { World, Shapes, DrawFlags, Collision } = pendra;

describe('shapes', () => {
  // Each kind on a dynamic body dropped from 3 m: it must come to rest on the ground with its
  // shape read back as given, and its mass from the area at density 1.
  const cases = [
    { name: 'circle', shape: Shapes.circle(0.5), mass: Math.PI * 0.25, restY: 0.5 },
    { name: 'box', shape: Shapes.box(0.5, 0.25), mass: 0.5, restY: 0.25, type: 'polygon' },
    { name: 'turned box', shape: Shapes.box(0.5, 0.25, { x: 0, y: 0 }, Math.PI / 2), mass: 0.5, restY: 0.5, type: 'polygon' },
    { name: 'polygon', shape: Shapes.polygon([{ x: -1, y: 0 }, { x: 1, y: 0 }, { x: 0, y: 1 }]), mass: 1, restY: 0, type: 'polygon' },
    { name: 'edge', shape: Shapes.edge({ x: -1, y: 0 }, { x: 1, y: 0 }), mass: 0, static: true },
    { name: 'chain', shape: Shapes.chain([{ x: -2, y: 1 }, { x: 0, y: 0 }, { x: 2, y: 1 }]), mass: 0, static: true },
    { name: 'loop', shape: Shapes.loop([{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 1, y: 1 }, { x: 0, y: 1 }]), mass: 0, static: true, type: 'chain' },
  ];
  for (const c of cases) {
    test(`${c.name}: made, read back, and simulated`, () => {
      const { world } = groundWorld();
      const body = world.createBody({ type: c.static ? 'static' : 'dynamic', position: { x: 0, y: 3 } });
      const fixture = body.createFixture({ shape: c.shape, density: 1 });
      const info = fixture.getShape();
      assert.equal(fixture.getType(), c.type ?? c.shape.type);
      assert.equal(info.type, c.type ?? c.shape.type);
      if (c.shape.type === 'circle') assert.equal(info.radius, 0.5);
      if (c.shape.type === 'polygon') assert.equal(info.vertices.length, 3);
      if (c.shape.type === 'chain') assert.equal(info.vertices.length, c.shape.vertices.length);
      if (c.shape.loop) assert.equal(info.loop, true);
      if (c.static) {
        assert.equal(body.getMass(), 0);
        assert.equal(fixture.getChildCount(), c.shape.type === 'chain' ? (c.shape.loop ? 4 : 2) : 1);
      } else {
        assert.ok(Math.abs(body.getMass() - c.mass) < 1e-5, `mass ${body.getMass()} != ${c.mass}`);
        steps(world, 240);
        assert.ok(Math.abs(body.getPosition().y - c.restY) < 0.05, `rests at ${body.getPosition().y}, not ${c.restY}`);
      }
      world.destroy();
    });
  }

  test('filters: categories and groups decide which fixtures collide', () => {
    const table = [
      { a: { categoryBits: 1, maskBits: 0xffff }, b: { categoryBits: 2, maskBits: 0xffff }, collide: true },
      { a: { categoryBits: 1, maskBits: 0xfffd }, b: { categoryBits: 2, maskBits: 0xffff }, collide: false },
      { a: { groupIndex: -1 }, b: { groupIndex: -1 }, collide: false },
      { a: { groupIndex: 3, maskBits: 0 }, b: { groupIndex: 3, maskBits: 0 }, collide: true },
    ];
    for (const row of table) {
      const world = new World({ x: 0, y: -10 });
      const lower = world.createBody({ position: { x: 0, y: 0 } });
      lower.createFixture({ shape: Shapes.box(1, 0.5), density: 1, filter: row.a });
      const upper = world.createBody({ type: 'dynamic', position: { x: 0, y: 1.2 } });
      const f = upper.createFixture({ shape: Shapes.box(1, 0.5), density: 1, filter: row.b });
      assert.deepEqual(f.getFilterData(), { categoryBits: 1, maskBits: 0xffff, groupIndex: 0, ...row.b });
      steps(world, 60);
      const passed = upper.getPosition().y < 0.5;
      assert.equal(!passed, row.collide, `filters ${JSON.stringify(row)}`);
      world.destroy();
    }
  });
});

// Two dynamic bodies side by side above a ground; each kind joins them (or, for mouse, drags
// one; for gear, couples two revolutes) and must hold its constraint after two seconds.
function jointWorld() {
  const { world, ground } = groundWorld();
  const a = world.createBody({ type: 'dynamic', position: { x: -1, y: 5 } });
  a.createFixture(Shapes.box(0.5, 0.5), 1);
  const b = world.createBody({ type: 'dynamic', position: { x: 1, y: 5 } });
  b.createFixture(Shapes.box(0.5, 0.5), 1);
  return { world, ground, a, b };
}

describe('joints', () => {
  const kinds = [
    { type: 'revolute', def: ({ a, b }) => ({ bodyA: a, bodyB: b, anchor: { x: 0, y: 5 }, enableMotor: true, maxMotorTorque: 10, motorSpeed: 1 }),
      check: (j) => { assert.equal(j.getMotorSpeed(), 1); j.setLimits(-1, 1); assert.equal(j.getUpperLimit(), 1); } },
    { type: 'prismatic', def: ({ ground, a }) => ({ bodyA: ground, bodyB: a, anchor: { x: -1, y: 5 }, axis: { x: 0, y: 1 }, enableLimit: true, lowerTranslation: -1, upperTranslation: 1 }),
      check: (j, { a }) => { assert.ok(Math.abs(a.getPosition().x + 1) < 1e-3); assert.ok(j.getJointTranslation() >= -1.01); assert.deepEqual(j.getLocalAxisA(), { x: 0, y: 1 }); } },
    { type: 'distance', def: ({ a, b }) => ({ bodyA: a, bodyB: b, anchorA: { x: -1, y: 5 }, anchorB: { x: 1, y: 5 } }),
      check: (j, { a, b }) => { assert.ok(Math.abs(j.getLength() - 2) < 1e-5); const d = Math.hypot(a.getPosition().x - b.getPosition().x, a.getPosition().y - b.getPosition().y); assert.ok(Math.abs(d - 2) < 0.05, `distance ${d}`); } },
    { type: 'pulley', def: ({ a, b }) => ({ bodyA: a, bodyB: b, groundAnchorA: { x: -1, y: 10 }, groundAnchorB: { x: 1, y: 10 }, anchorA: { x: -1, y: 5 }, anchorB: { x: 1, y: 5 }, ratio: 1 }),
      check: (j) => { assert.ok(Math.abs(j.getLengthA() + j.getLengthB() - 10) < 0.05); assert.deepEqual(j.getGroundAnchorA(), { x: -1, y: 10 }); } },
    { type: 'mouse', def: ({ ground, a }) => ({ bodyA: ground, bodyB: a, target: { x: -1, y: 5 }, maxForce: 1000 }),
      check: (j, { a }) => { assert.ok(Math.abs(a.getPosition().y - 5) < 0.2, `held at ${a.getPosition().y}`); j.setTarget({ x: 2, y: 6 }); assert.deepEqual(j.getTarget(), { x: 2, y: 6 }); } },
    { type: 'gear', def: ({ world, ground, a, b }) => ({
        joint1: world.createJoint({ type: 'revolute', bodyA: ground, bodyB: a, anchor: { x: -1, y: 5 } }),
        joint2: world.createJoint({ type: 'revolute', bodyA: ground, bodyB: b, anchor: { x: 1, y: 5 } }), ratio: 2 }),
      check: (j) => { assert.equal(j.getRatio(), 2); assert.equal(j.getJoint1().getType(), 'revolute'); } },
    { type: 'wheel', def: ({ a, b }) => ({ bodyA: a, bodyB: b, anchor: { x: 1, y: 5 }, axis: { x: 0, y: 1 }, frequencyHz: 4 }),
      check: (j) => { assert.equal(j.getSpringFrequencyHz(), 4); j.setSpringDampingRatio(0.5); assert.equal(j.getSpringDampingRatio(), 0.5); } },
    { type: 'weld', def: ({ a, b }) => ({ bodyA: a, bodyB: b, anchor: { x: 0, y: 5 } }),
      check: (j, { a, b }) => { assert.ok(Math.abs(a.getAngle() - b.getAngle()) < 0.02); assert.equal(j.getReferenceAngle(), 0); } },
    { type: 'friction', def: ({ ground, a }) => ({ bodyA: ground, bodyB: a, anchor: { x: -1, y: 5 }, maxForce: 5, maxTorque: 1 }),
      check: (j) => { assert.equal(j.getMaxForce(), 5); j.setMaxTorque(2); assert.equal(j.getMaxTorque(), 2); } },
    { type: 'rope', def: ({ a, b }) => ({ bodyA: a, bodyB: b, maxLength: 3 }),
      check: (j, { a, b }) => { assert.equal(j.getMaxLength(), 3); const d = Math.hypot(a.getPosition().x - b.getPosition().x, a.getPosition().y - b.getPosition().y); assert.ok(d < 3.05, `rope length ${d}`); } },
  ];
  assert.equal(kinds.length, 10);
  for (const kind of kinds) {
    test(`${kind.type}: created, simulated, read, destroyed`, () => {
      const setup = jointWorld();
      const { world } = setup;
      const count = world.getJointCount();
      const joint = world.createJoint({ type: kind.type, ...kind.def(setup), userData: { tag: kind.type } });
      assert.equal(joint.getType(), kind.type);
      assert.equal(joint.constructor.name.toLowerCase(), `${kind.type}joint`);
      assert.deepEqual(joint.userData, { tag: kind.type });
      steps(world, 120);
      kind.check(joint, setup);
      for (const body of [setup.a, setup.b]) {
        const p = body.getPosition();
        assert.ok(Number.isFinite(p.x) && Number.isFinite(p.y));
      }
      assert.ok(Number.isFinite(joint.getReactionForce(60).x));
      assert.ok(world.getJointList().includes(joint));
      joint.destroy();
      assert.equal(world.getJointCount(), count + (kind.type === 'gear' ? 2 : 0));
      assert.throws(() => joint.getType(), /destroyed/);
      world.destroy();
    });
  }

  test('a joint between bodies of two worlds is refused', () => {
    const one = jointWorld();
    const two = jointWorld();
    assert.throws(() => one.world.createJoint({ type: 'weld', bodyA: one.a, bodyB: two.b }), /another world/);
    assert.equal(one.world.getJointCount(), 0);
    one.world.destroy();
    two.world.destroy();
  });

  test('destroying a body destroys its joints, tells the destruction listener, and a gear forgets them', () => {
    const { world, ground, a, b } = jointWorld();
    const j1 = world.createJoint({ type: 'revolute', bodyA: ground, bodyB: a, anchor: { x: -1, y: 5 } });
    const j2 = world.createJoint({ type: 'revolute', bodyA: ground, bodyB: b, anchor: { x: 1, y: 5 } });
    const gear = world.createJoint({ type: 'gear', joint1: j1, joint2: j2 });
    const goodbyes = [];
    world.setDestructionListener({ sayGoodbyeJoint: (j) => goodbyes.push(j.getType()), sayGoodbyeFixture: (f) => goodbyes.push(f.getType()) });
    a.destroy();
    assert.deepEqual(goodbyes.sort(), ['gear', 'polygon', 'revolute']);
    for (const handle of [a, j1, gear]) assert.throws(() => handle.getWorld(), /destroyed/);
    assert.equal(j2.getType(), 'revolute');
    steps(world, 10);
    world.destroy();
  });

  test('a gear whose joint is destroyed forgets it and the world steps on', () => {
    const { world, ground, a, b } = jointWorld();
    const j1 = world.createJoint({ type: 'revolute', bodyA: ground, bodyB: a, anchor: { x: -1, y: 5 } });
    const j2 = world.createJoint({ type: 'prismatic', bodyA: ground, bodyB: b, anchor: { x: 1, y: 5 }, axis: [0, 1] });
    const gear = world.createJoint({ type: 'gear', joint1: j1, joint2: j2 });
    j1.destroy();
    assert.equal(gear.getJoint1(), null);
    assert.equal(gear.getJoint2(), j2);
    steps(world, 30);
    assert.ok(Number.isFinite(b.getPosition().y));
    world.destroy();
  });
});

describe('callbacks', () => {
  function dropBox(world, y = 1) {
    const box = world.createBody({ type: 'dynamic', position: { x: 0, y } });
    box.createFixture({ shape: Shapes.box(0.5, 0.5), density: 1 });
    return box;
  }

  test('begin, end, preSolve and postSolve arrive with their contacts and impulses', () => {
    const { world } = groundWorld();
    const box = dropBox(world);
    const seen = { begin: 0, end: 0, pre: 0, post: 0, impulse: 0 };
    world.setContactListener({
      beginContact: (c) => { seen.begin++; assert.ok(c.isTouching()); assert.ok([c.getFixtureA().getBody(), c.getFixtureB().getBody()].includes(box)); },
      endContact: () => { seen.end++; },
      preSolve: (c, old) => { seen.pre++; assert.ok(old.pointCount >= 0); assert.ok(c.getWorldManifold().points.length > 0); },
      postSolve: (c, impulse) => { seen.post++; seen.impulse = Math.max(seen.impulse, ...impulse.normalImpulses); },
    });
    steps(world, 60);
    assert.equal(seen.begin, 1);
    assert.ok(seen.pre > 10 && seen.post > 10);
    assert.ok(seen.impulse > 0);
    // A resting box may be asleep, and a sleeping body's contacts are not updated.
    box.setAwake(true);
    box.setTransform({ x: 0, y: 10 }, 0);
    steps(world, 2);
    assert.equal(seen.end, 1);
    world.destroy();
  });

  // What preSolve changes must reach the solver: a disabled contact lets the box through, a
  // restitution of 1 bounces it back up.
  const preSolveCases = [
    { name: 'disabled', change: (c) => c.setEnabled(false), check: (y) => y < -1 },
    { name: 'restitution 1', change: (c) => c.setRestitution(1), check: (y, vy, max) => max > 2.5 },
    { name: 'unchanged', change: () => {}, check: (y) => Math.abs(y - 0.5) < 0.05 },
  ];
  for (const c of preSolveCases) {
    test(`preSolve changes reach the solver: ${c.name}`, () => {
      const { world } = groundWorld();
      const box = dropBox(world, 4);
      world.setContactListener({ preSolve: (contact) => c.change(contact) });
      let max = -Infinity;
      for (let i = 0; i < 120; i++) {
        world.step(1 / 60, 8, 3);
        if (i > 60) max = Math.max(max, box.getPosition().y);
      }
      assert.ok(c.check(box.getPosition().y, box.getLinearVelocity().y, max), `y ${box.getPosition().y}, highest after landing ${max}`);
      world.destroy();
    });
  }

  test('a contact filter decides, and its fixtures are the handles of the world', () => {
    const { world, ground } = groundWorld();
    const box = dropBox(world, 2);
    const groundFixture = ground.getFixtureList()[0];
    let asked = 0;
    world.setContactFilter((a, b) => {
      asked++;
      assert.ok([a, b].includes(groundFixture));
      return false;
    });
    steps(world, 60);
    assert.ok(asked > 0);
    assert.ok(box.getPosition().y < -1, 'the filtered box falls through');
    world.destroy();
  });

  // The module hands the engine a listener and a filter only while JavaScript has them: the
  // events must start and stop with them, and the results must not depend on them.
  test('listeners and filters come and go without changing the results', () => {
    const plain = groundWorld().world;
    const watched = groundWorld().world;
    const plainBox = dropBox(plain);
    const watchedBox = dropBox(watched);
    const seen = { begin: 0, post: 0, asked: 0 };
    watched.setContactListener({ beginContact: () => { seen.begin++; }, postSolve: () => { seen.post++; } });
    watched.setContactFilter(() => { seen.asked++; return true; });
    steps(plain, 60);
    steps(watched, 60);
    assert.ok(seen.begin === 1 && seen.post > 10 && seen.asked > 0, JSON.stringify(seen));
    watched.setContactListener(null);
    watched.setContactFilter(null);
    const before = { ...seen };
    watchedBox.setTransform({ x: 0, y: 3 }, 0);
    plainBox.setTransform({ x: 0, y: 3 }, 0);
    steps(plain, 90);
    steps(watched, 90);
    assert.deepEqual(seen, before);
    assert.equal(watched.checksum(), plain.checksum());
    plain.destroy();
    watched.destroy();
  });

  test('an exception in a callback comes out of step, and the world goes on', () => {
    const { world } = groundWorld();
    dropBox(world);
    world.setContactListener({ beginContact: () => { throw new Error('from the listener'); } });
    assert.throws(() => steps(world, 60), /from the listener/);
    assert.equal(world.isLocked(), false);
    world.setContactListener(null);
    steps(world, 10);
    world.destroy();
  });

  test('creating or destroying from a query, ray or drawing callback is refused', () => {
    const { world, ground } = groundWorld();
    dropBox(world);
    const refused = [];
    const tryIt = (fn) => { try { fn(); } catch (e) { refused.push(e.message); } };
    world.queryAABB({ lowerBound: [-50, -50], upperBound: [50, 50] }, (f) => tryIt(() => world.destroyBody(f.getBody())));
    world.rayCast([-5, 1], [5, 1], () => { tryIt(() => world.createBody()); return 1; });
    world.setDebugDraw({ drawSolidPolygon: () => tryIt(() => ground.destroy()), drawSegment: () => tryIt(() => world.createJoint({ type: 'weld', bodyA: ground, bodyB: world.getBodyList()[0] })) });
    world.drawDebugData();
    assert.equal(refused.length, 5);
    for (const m of refused) assert.match(m, /locked/);
    assert.equal(world.getBodyCount(), 2);
    steps(world, 10);
    world.destroy();
  });

  test('creating or destroying from a callback is refused with a message', () => {
    const { world, ground } = groundWorld();
    dropBox(world);
    const attempts = [() => world.createBody(), () => ground.destroy(), () => world.step(1 / 60), () => world.destroy(),
      () => ground.createFixture(Shapes.circle(1)), () => ground.getFixtureList()[0].setFilterData({ groupIndex: -1 }),
      () => ground.getFixtureList()[0].setSensor(true), () => ground.setFixedRotation(true), () => ground.setType('dynamic')];
    const messages = [];
    world.setContactListener({ beginContact: () => { for (const a of attempts) { try { a(); } catch (e) { messages.push(e.message); } } } });
    steps(world, 60);
    assert.equal(messages.length, attempts.length);
    for (const m of messages) assert.match(m, /locked/);
    assert.equal(world.getBodyCount(), 2);
    world.destroy();
  });

  test('a contact handle is dead once its callback returned', () => {
    const { world } = groundWorld();
    dropBox(world);
    let kept = null;
    world.setContactListener({ beginContact: (c) => { kept = c; } });
    steps(world, 60);
    assert.ok(kept);
    assert.throws(() => kept.isTouching(), /no longer valid/);
    const listed = world.getContactList();
    assert.equal(listed.length, 1);
    assert.ok(listed[0].isTouching());
    world.step(1 / 60);
    assert.throws(() => listed[0].getFixtureA(), /no longer valid/);
    world.destroy();
  });
});

describe('queries and drawing', () => {
  function row() {
    const { world } = groundWorld();
    const boxes = [0, 1, 2, 3].map((i) => {
      const b = world.createBody({ type: 'dynamic', position: { x: 3 * i, y: 0.5 } });
      b.createFixture(Shapes.box(0.5, 0.5), 1);
      return b;
    });
    return { world, boxes };
  }

  // Everything placed in world coordinates must move with the origin, and what is relative
  // (velocities, resting contacts) must stay.
  test('shiftOrigin moves bodies, mouse targets and pulley ground anchors, and keeps contacts', () => {
    const { world, boxes } = row();
    const [a, b] = boxes;
    steps(world, 30);
    const mouse = world.createJoint({ type: 'mouse', bodyA: world.createBody(), bodyB: boxes[3], target: [9, 1], maxForce: 10 });
    const pulley = world.createJoint({ type: 'pulley', bodyA: a, bodyB: b, groundAnchorA: [0, 5], groundAnchorB: [3, 5], anchorA: [0, 0.5], anchorB: [3, 0.5] });
    const before = { a: a.getPosition(), va: a.getLinearVelocity(), contacts: world.getContactCount() };
    world.shiftOrigin({ x: 10, y: -2 });
    const moved = (p, q) => Math.abs(p.x - (q.x - 10)) < 1e-4 && Math.abs(p.y - (q.y + 2)) < 1e-4;
    assert.ok(moved(a.getPosition(), before.a), JSON.stringify(a.getPosition()));
    assert.deepEqual(a.getLinearVelocity(), before.va);
    assert.ok(moved(mouse.getTarget(), { x: 9, y: 1 }), JSON.stringify(mouse.getTarget()));
    assert.ok(moved(pulley.getGroundAnchorA(), { x: 0, y: 5 }) && moved(pulley.getGroundAnchorB(), { x: 3, y: 5 }));
    assert.equal(world.getContactCount(), before.contacts);
    steps(world, 30);
    assert.ok(Math.abs(b.getPosition().y - 2.5) < 0.05, 'the boxes still rest on the moved ground');
    world.destroy();
  });

  test('queryAABB finds the fixtures in the box and stops when told', () => {
    const { world, boxes } = row();
    const found = [];
    world.queryAABB({ lowerBound: { x: 2, y: 0.2 }, upperBound: { x: 7, y: 1 } }, (f) => { found.push(f.getBody()); });
    assert.deepEqual(new Set(found), new Set([boxes[1], boxes[2]]));
    let calls = 0;
    world.queryAABB({ lowerBound: { x: -1, y: 0.2 }, upperBound: { x: 10, y: 1 } }, () => { calls++; return false; });
    assert.equal(calls, 1);
    assert.deepEqual(world.queryPoint({ x: 3.1, y: 0.6 }).map((f) => f.getBody()), [boxes[1]]);
    world.destroy();
  });

  test('rayCastClosest hits the nearest box face; callbacks can ignore fixtures', () => {
    const { world, boxes } = row();
    const hit = world.rayCastClosest({ x: -5, y: 0.5 }, { x: 15, y: 0.5 });
    assert.equal(hit.fixture.getBody(), boxes[0]);
    assert.ok(Math.abs(hit.point.x + 0.5) < 1e-4);
    assert.deepEqual(hit.normal, { x: -1, y: 0 });
    assert.ok(Math.abs(hit.fraction - 4.5 / 20) < 1e-5);
    const all = [];
    world.rayCast({ x: -5, y: 0.5 }, { x: 15, y: 0.5 }, (f) => { all.push(f.getBody()); return 1; });
    assert.equal(all.length, 4);
    assert.equal(world.rayCastClosest({ x: -5, y: 5 }, { x: 15, y: 5 }), null);
    world.destroy();
  });

  test('drawDebugData draws every shape through a callback object and on a canvas context', () => {
    const { world } = row();
    world.createBody({ type: 'dynamic', position: { x: 0, y: 5 } }).createFixture(Shapes.circle(0.5), 1);
    const calls = {};
    const draw = new Proxy({}, { get: (_, name) => (...args) => { calls[name] = (calls[name] ?? 0) + 1; assert.ok(args.length > 0); } });
    world.setDebugDraw(draw);
    world.drawDebugData(DrawFlags.shape | DrawFlags.centerOfMass);
    assert.equal(calls.drawSolidPolygon, 4);
    assert.equal(calls.drawSolidCircle, 1);
    assert.equal(calls.drawSegment, 1);
    assert.equal(calls.drawTransform, 6);
    const log = [];
    const context = new Proxy({ canvas: { width: 400, height: 300 } }, {
      get: (target, name) => (name in target ? target[name] : (...args) => log.push([name, ...args])),
      set: (target, name, value) => { target[name] = value; return true; },
    });
    world.setDebugDraw(new pendra.CanvasDebugDraw(context, { scale: 10, center: { x: 0, y: 0 } }));
    world.drawDebugData();
    const moves = log.filter(([name]) => name === 'moveTo');
    assert.ok(moves.length >= 5);
    // The first box's first vertex (−0.5, 0) sits at the canvas centre shifted by −5 px.
    assert.ok(moves.some(([, x, y]) => Math.abs(x - 195) < 0.01 && Math.abs(y - 150) < 0.01));
    world.destroy();
  });
});

describe('shape queries', () => {
  const box = Shapes.box(0.5, 0.5);
  const at = (x, y = 0, angle = 0) => ({ position: [x, y], angle });
  const near = (a, b, tolerance = 1e-4) => Math.abs(a - b) <= tolerance;

  test('testOverlap tells touching shapes from apart ones, for every kind', () => {
    const cases = [
      [box, at(0), box, at(0.95), true],
      [box, at(0), box, at(1.2), false],
      [Shapes.circle(0.5), at(0), Shapes.edge([-1, 0.45], [1, 0.45]), at(0), true],
      [Shapes.circle(0.5), at(0), Shapes.edge([-1, 0.7], [1, 0.7]), at(0), false],
      [Shapes.polygon([[0, 0], [1, 0], [0, 1]]), at(0), Shapes.circle(0.2), at(0.8, 0.8), false],
      [Shapes.chain([[-2, 0], [0, 0], [2, 1]]), at(0), box, at(1, 0.5, 0.3), true],
    ];
    for (const [a, ta, b, tb, expected] of cases) {
      const child = a.type === 'chain' ? 1 : 0;
      assert.equal(Collision.testOverlap(a, ta, b, tb, child, 0), expected, `${a.type} against ${b.type} at ${JSON.stringify(tb)}`);
    }
    // A false answer is no refusal, whatever the call before left in the module's floats.
    const world = new World({ x: 0, y: -10 });
    world.createBody({ position: [3, 4] }).getPosition();
    assert.equal(Collision.testOverlap(box, at(0), box, at(1.2)), false);
    world.destroy();
  });

  test('distance gives the closest points and the gap', () => {
    const d = Collision.distance(Shapes.circle(0.5), at(0), Shapes.circle(0.5), at(3));
    assert.ok(near(d.distance, 2) && near(d.pointA.x, 0.5) && near(d.pointB.x, 2.5), JSON.stringify(d));
    const bare = Collision.distance(box, at(0), box, at(3, 0.25), { useRadii: false });
    assert.ok(near(bare.distance, 2), JSON.stringify(bare));
  });

  test('timeOfImpact finds when a moving box reaches a still one', () => {
    const still = { c0: [0, 0], c: [0, 0] };
    const moving = { c0: [-5, 0], c: [5, 0] };
    const hit = Collision.timeOfImpact(box, moving, box, still);
    assert.equal(hit.state, 'touching');
    assert.ok(hit.t > 0.39 && hit.t < 0.41, `t = ${hit.t}`);
    assert.equal(Collision.timeOfImpact(box, { c0: [-5, 3], c: [5, 3] }, box, still).state, 'separated');
  });

  test('collidePolygons gives the manifold of two resting boxes', () => {
    const m = Collision.collidePolygons(box, at(0), box, at(0.2, 0.95));
    assert.equal(m.pointCount, 2);
    assert.ok(near(m.normal.x, 0) && near(m.normal.y, 1), JSON.stringify(m.normal));
    assert.throws(() => Collision.collidePolygons(Shapes.circle(1), at(0), box, at(0)), /polygon or a box/);
  });

  test('mass, box and point tests of bare shapes', () => {
    assert.ok(near(Collision.computeMass(box, 2).mass, 2));
    assert.ok(near(Collision.computeMass(Shapes.circle(1, [1, 0]), 1).center.x, 1));
    const turned = Collision.computeAABB(box, at(0, 0, Math.PI / 4));
    assert.ok(near(turned.upperBound.x, Math.SQRT1_2 + 0.01, 1e-3), JSON.stringify(turned));
    assert.equal(Collision.testPoint(box, at(2), [2.4, 0.4]), true);
    assert.equal(Collision.testPoint(box, at(2), [2.6, 0]), false);
    assert.throws(() => Collision.computeAABB(Shapes.chain([[0, 0], [1, 0]]), undefined, 1), /child index/);
    assert.throws(() => Collision.testOverlap(box, { position: [NaN, 0] }, box, undefined), /finite/);
  });
});

describe('dynamic tree', () => {
  const cell = (i) => ({ lowerBound: [2 * (i % 10), 2 * Math.floor(i / 10)], upperBound: [2 * (i % 10) + 1, 2 * Math.floor(i / 10) + 1] });

  test('proxies are found by box and ray, moved and destroyed, with their values', () => {
    const tree = new pendra.DynamicTree();
    const ids = Array.from({ length: 50 }, (_, i) => tree.createProxy(cell(i), { index: i }));
    assert.ok(tree.validate());
    assert.ok(tree.getHeight() >= 6 && tree.getHeight() <= 12, `height ${tree.getHeight()}`);
    const found = [];
    tree.query({ lowerBound: [1.5, 1.5], upperBound: [4.5, 2.5] }, (id) => { found.push(tree.getUserData(id).index); });
    assert.deepEqual(found.sort((a, b) => a - b), [11, 12]);
    const hits = [];
    tree.rayCast({ p1: [-1, 0.5], p2: [30, 0.5] }, (input, id) => { hits.push(tree.getUserData(id).index); return input.maxFraction; });
    assert.deepEqual(hits.sort((a, b) => a - b), [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]);
    assert.equal(tree.moveProxy(ids[0], { lowerBound: [50, 50], upperBound: [51, 51] }, [1, 0]), true);
    assert.ok(tree.getFatAABB(ids[0]).lowerBound.x < 50);
    tree.destroyProxy(ids[1]);
    assert.throws(() => tree.getFatAABB(ids[1]), /no proxy/);
    assert.throws(() => tree.query({ lowerBound: [0, 0], upperBound: [9, 9] }, () => { tree.createProxy(cell(0)); }), /being queried/);
    tree.rebuildBottomUp();
    assert.ok(tree.validate());
    tree.destroy();
    assert.throws(() => tree.getHeight(), /destroyed/);
  });
});

describe('documents and determinism', () => {
  function scene() {
    const { world, ground } = groundWorld();
    for (let i = 0; i < 10; i++) {
      const b = world.createBody({ type: 'dynamic', position: { x: (i % 3) * 0.3, y: 1 + i }, angle: 0.1 * i });
      b.createFixture(i % 2 ? Shapes.circle(0.4) : Shapes.box(0.4, 0.3), 1);
    }
    world.createJoint({ type: 'revolute', bodyA: ground, bodyB: world.getBodyList()[0], anchor: { x: 0, y: 10 } });
    return world;
  }

  test('a snapshot restored rolls the world back bit for bit; a bad one is refused', () => {
    const world = scene();
    steps(world, 30);
    const snapshot = world.saveSnapshot();
    const keep = world.getBodyList()[0];
    steps(world, 60);
    const ahead = world.checksum();
    const extra = world.createBody({ type: 'dynamic', position: [5, 5] });
    world.restoreSnapshot(snapshot);
    assert.ok(extra.isDestroyed(), 'a body made after the snapshot is gone');
    assert.ok(!keep.isDestroyed());
    steps(world, 60);
    assert.equal(world.checksum(), ahead);
    const other = new World();
    other.restoreSnapshot(snapshot.buffer.slice(0));
    steps(other, 60);
    assert.equal(other.checksum(), ahead);
    const broken = snapshot.slice();
    broken[broken.length - 1] ^= 0xff;
    assert.throws(() => world.restoreSnapshot(broken), /restoreSnapshot/);
    assert.throws(() => world.restoreSnapshot('bytes'), /Uint8Array/);
    assert.equal(world.checksum(), world.checksum());
    world.destroy();
    other.destroy();
  });

  test('the soft-step solver is chosen, tuned, and steps a stack to rest', () => {
    const a = scene();
    assert.equal(a.getSolver(), 'sequential-impulse');
    a.setSolverSettings({ solver: 'soft-step', subSteps: 8 });
    assert.deepEqual([a.getSolver(), a.getSolverSettings().subSteps], ['soft-step', 8]);
    assert.throws(() => a.setSolverSettings({ subSteps: 0 }), /subSteps/);
    assert.throws(() => a.setSolver('fast'), /soft-step/);
    const b = scene();
    b.setSolverSettings({ solver: 'soft-step', subSteps: 8 });
    steps(a, 120);
    steps(b, 120);
    assert.equal(a.checksum(), b.checksum());
    const sequential = scene();
    steps(sequential, 120);
    assert.notEqual(a.checksum(), sequential.checksum());
    for (const w of [a, b, sequential]) w.destroy();
  });

  test('the same world built twice steps to the same checksum, stepMany included', () => {
    const a = scene();
    const b = scene();
    steps(a, 200);
    b.stepMany(1 / 60, 8, 3, 200);
    assert.equal(a.checksum(), b.checksum());
    assert.match(a.checksum(), /^[0-9a-f]{16}$/);
    a.destroy();
    b.destroy();
  });

  test('saved and loaded, a world goes on exactly as the same document loaded twice', () => {
    const world = scene();
    steps(world, 50);
    for (const decimal of [false, true]) {
      const text = world.saveJSON({ decimal });
      const one = World.fromJSON(text);
      // The parsed document (what toJSON gives) reads as the text does.
      const two = decimal ? World.fromJSON(text) : World.fromJSON(world.toJSON());
      assert.equal(one.getBodyCount(), world.getBodyCount());
      assert.equal(one.getJointCount(), 1);
      const sorted = (w) => Array.from(w.getBodyStates()).join(',').split(',').map(Number).sort((x, y) => x - y).join();
      if (!decimal) assert.equal(sorted(one), sorted(world), 'hexadecimal floats keep every bit');
      steps(one, 100);
      steps(two, 100);
      assert.equal(one.checksum(), two.checksum());
      one.destroy();
      two.destroy();
    }
    assert.equal(world.toJSON().body.length, world.getBodyCount());
    assert.deepEqual(JSON.parse(world.saveJSON({ strict: true, decimal: true })).body.length, world.getBodyCount());
    world.destroy();
  });

  test('a document the reader cannot use is refused; skipped parts are reported', () => {
    for (const text of ['', '{', '[]', '42', 'null']) assert.throws(() => World.fromJSON(text), /fromJSON/);
    assert.throws(() => World.fromJSON(7), /fromJSON takes/);
    // Broken text is told where it broke, as the native runner tells it.
    assert.throws(() => World.fromJSON('{\n  "gravity": [0, -10],\n  nope'), /Line 3, Column 3/);
    const world = World.fromJSON({ body: [{ type: 2, fixture: [{ circle: { radius: -1 } }] }] });
    assert.equal(world.getBodyCount(), 1);
    assert.ok(world.loadNotes.some((line) => /radius/.test(line)), world.loadNotes.join('\n'));
    world.destroy();
  });
});

// Pendra for JavaScript: the engine's World, Body, Fixture, Joint and Contact as JavaScript
// classes over the WebAssembly module. Every argument is checked here before it reaches the
// engine, and every handle knows whether its object still exists, so a mistake throws an Error
// with a message instead of touching freed memory or corrupting the world.
import createPendraCore from './pendra-core.mjs';

export const version = '2.2.2';

let core = null;
let corePromise = null;
let scratch = null;
// Lines the JSON reader prints about parts of a document it skipped, while one is being read.
let readerNotes = null;

/** Loads the WebAssembly module once; every other call needs it loaded. */
export function init() {
  if (!corePromise) {
    corePromise = createPendraCore({
      print: (line) => (readerNotes ? readerNotes.push(line) : console.log(line)),
      printErr: (line) => console.error(line),
    }).then((module) => {
      core = module;
      return api;
    }, (error) => {
      corePromise = null;
      throw new Error('pendra could not load its WebAssembly module; it needs WebAssembly exception handling and ' +
        `128-bit SIMD (Chrome and Edge 95, Firefox 100, Safari 16.4, Node 17 or later): ${error?.message ?? error}`, { cause: error });
    });
  }
  return corePromise;
}

function requireCore() {
  if (!core) throw new Error('pendra is not loaded yet: await init() first');
  return core;
}

// The floats calls hand back; the view is remade when the module's memory grows.
function out() {
  if (!scratch || scratch.buffer !== core.HEAPF32.buffer) {
    scratch = new Float32Array(core.HEAPF32.buffer, core.scratch(), 64);
  }
  return scratch;
}

// ---------------------------------------------------------------------------------------------
// Argument checks. Lengths beyond LENGTH_LIMIT (metres) and other magnitudes beyond VALUE_LIMIT
// leave single precision too coarse for the engine's tolerances; the JSON reader holds
// documents to the same limits.
const LENGTH_LIMIT = 1e6;
const VALUE_LIMIT = 1e10;

function describe(value) {
  if (value === null) return 'null';
  if (typeof value === 'string') return JSON.stringify(value.length > 40 ? value.slice(0, 40) + '…' : value);
  if (typeof value === 'object') return Array.isArray(value) ? 'an array' : 'an object';
  return String(value);
}

function num(value, name, limit = VALUE_LIMIT) {
  if (typeof value !== 'number') throw new TypeError(`${name} must be a number, not ${describe(value)}`);
  if (!Number.isFinite(value)) throw new RangeError(`${name} must be finite, not ${value}`);
  if (Math.abs(value) > limit) throw new RangeError(`${name} is out of range (|${value}| > ${limit})`);
  return value;
}

function nonNegative(value, name, limit = VALUE_LIMIT) {
  num(value, name, limit);
  if (value < 0) throw new RangeError(`${name} must not be negative, not ${value}`);
  return value;
}

function positive(value, name, limit = VALUE_LIMIT) {
  num(value, name, limit);
  if (!(value > 0)) throw new RangeError(`${name} must be positive, not ${value}`);
  return value;
}

function int(value, name, min, max) {
  num(value, name);
  if (!Number.isInteger(value) || value < min || value > max) {
    throw new RangeError(`${name} must be an integer from ${min} to ${max}, not ${value}`);
  }
  return value;
}

function bool(value, name) {
  if (typeof value !== 'boolean') throw new TypeError(`${name} must be true or false, not ${describe(value)}`);
  return value;
}

/** A vector from {x, y} or [x, y]. */
function vec(value, name, limit = LENGTH_LIMIT) {
  if (Array.isArray(value) && value.length === 2) {
    return { x: num(value[0], `${name}[0]`, limit), y: num(value[1], `${name}[1]`, limit) };
  }
  if (value === null || typeof value !== 'object') {
    throw new TypeError(`${name} must be a vector {x, y}, not ${describe(value)}`);
  }
  return { x: num(value.x, `${name}.x`, limit), y: num(value.y, `${name}.y`, limit) };
}

function direction(value, name) {
  const v = vec(value, name);
  if (v.x * v.x + v.y * v.y < 1e-12) throw new RangeError(`${name} must have a length (it is a direction)`);
  return v;
}

function plainObject(value, name) {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) {
    throw new TypeError(`${name} must be an object, not ${describe(value)}`);
  }
  return value;
}

/** Copies the checked members of def; a member not in checks is refused (a misspelt one). */
function checkDefinition(def, name, checks, ignored = []) {
  plainObject(def, name);
  const result = {};
  for (const key of Object.keys(def)) {
    if (def[key] === undefined) continue;
    if (ignored.includes(key)) continue;
    const check = checks[key];
    if (!check) throw new TypeError(`${name} has no member "${key}"`);
    result[key] = check(def[key], `${name}.${key}`);
  }
  return result;
}

const BODY_TYPES = ['static', 'kinematic', 'dynamic'];
const SHAPE_TYPES = ['circle', 'edge', 'polygon', 'chain'];
const JOINT_TYPES = [null, 'revolute', 'prismatic', 'distance', 'pulley', 'mouse', 'gear', 'wheel', 'weld', 'friction', 'rope'];
const LIMIT_STATES = ['inactive', 'atLower', 'atUpper', 'equal'];
const SOLVERS = ['sequential-impulse', 'soft-step'];

function bodyType(value, name) {
  const index = BODY_TYPES.indexOf(value);
  if (index < 0) throw new TypeError(`${name} must be "static", "kinematic" or "dynamic", not ${describe(value)}`);
  return index;
}

export const BodyType = Object.freeze({ static: 'static', kinematic: 'kinematic', dynamic: 'dynamic' });
export const JointType = Object.freeze(Object.fromEntries(JOINT_TYPES.slice(1).map((t) => [t, t])));
/** What drawDebugData draws. */
export const DrawFlags = Object.freeze({ shape: 1, joint: 2, aabb: 4, pair: 8, centerOfMass: 16 });

// ---------------------------------------------------------------------------------------------
// Shapes are plain objects; these build them.
export const Shapes = Object.freeze({
  circle: (radius, center = { x: 0, y: 0 }) => ({ type: 'circle', radius, center }),
  box: (hx, hy, center, angle) => ({ type: 'box', hx, hy, ...(center ? { center } : {}), ...(angle !== undefined ? { angle } : {}) }),
  polygon: (vertices) => ({ type: 'polygon', vertices }),
  edge: (vertex1, vertex2) => ({ type: 'edge', vertex1, vertex2 }),
  chain: (vertices) => ({ type: 'chain', vertices }),
  loop: (vertices) => ({ type: 'chain', vertices, loop: true }),
});

function points(value, name, min, max) {
  if (!Array.isArray(value)) throw new TypeError(`${name} must be an array of vectors, not ${describe(value)}`);
  if (value.length < min || value.length > max) {
    throw new RangeError(`${name} must hold ${max === Infinity ? `at least ${min}` : `${min} to ${max}`} vertices, not ${value.length}`);
  }
  return value.map((p, i) => vec(p, `${name}[${i}]`));
}

/** The shape object as the module reads it: kind 0 circle, 1 edge, 2 polygon, 3 chain, 4 box. */
function checkShape(shape, name) {
  plainObject(shape, name);
  const point = (v, n) => vec(v, n);
  switch (shape.type) {
    case 'circle': {
      const s = checkDefinition(shape, name, { radius: (v, n) => positive(v, n, LENGTH_LIMIT), center: point }, ['type']);
      if (s.radius === undefined) throw new TypeError(`${name}.radius is required`);
      return { kind: 0, ...s };
    }
    case 'edge': {
      const s = checkDefinition(shape, name, { vertex1: point, vertex2: point, vertex0: point, vertex3: point, radius: () => undefined }, ['type']);
      if (!s.vertex1 || !s.vertex2) throw new TypeError(`${name} needs vertex1 and vertex2`);
      delete s.radius;
      return { kind: 1, ...s };
    }
    case 'polygon': {
      const s = checkDefinition(shape, name, { vertices: (v, n) => points(v, n, 3, 8), radius: () => undefined, centroid: () => undefined }, ['type']);
      if (!s.vertices) throw new TypeError(`${name}.vertices is required`);
      return { kind: 2, vertices: s.vertices };
    }
    case 'chain': {
      const s = checkDefinition(shape, name, {
        vertices: (v, n) => points(v, n, 2, Infinity), loop: bool, prevVertex: point, nextVertex: point, radius: () => undefined,
      }, ['type']);
      if (!s.vertices) throw new TypeError(`${name}.vertices is required`);
      s.loop = s.loop === true;
      if (s.loop && s.vertices.length < 3) throw new RangeError(`${name}: a loop needs at least 3 vertices`);
      if (s.loop && (s.prevVertex || s.nextVertex)) throw new TypeError(`${name}: a loop has no prevVertex or nextVertex`);
      delete s.radius;
      return { kind: 3, ...s };
    }
    case 'box': {
      const s = checkDefinition(shape, name, { hx: (v, n) => positive(v, n, LENGTH_LIMIT), hy: (v, n) => positive(v, n, LENGTH_LIMIT), center: point, angle: (v, n) => num(v, n) }, ['type']);
      if (s.hx === undefined || s.hy === undefined) throw new TypeError(`${name} needs hx and hy (half-widths)`);
      return { kind: 4, ...s };
    }
    default:
      throw new TypeError(`${name}.type must be "circle", "edge", "polygon", "chain" or "box", not ${describe(shape.type)}`);
  }
}

const REFUSALS = {
  1: 'the world is locked (called from a callback during a step, a query or drawing)',
  2: 'the polygon points enclose no area',
  3: 'the density gives the body a mass or inertia that is not finite',
  4: 'two vertices in a row are too close together',
  5: 'the engine cannot build this joint from the definition',
};

function refusal(what) {
  const reason = REFUSALS[out()[0]] ?? 'the engine refused it';
  return new Error(`${what}: ${reason}`);
}

// ---------------------------------------------------------------------------------------------
// Handles.

class Handle {
  constructor(world, address) {
    this._world = world;
    this._address = address;
    /** Any JavaScript value; the engine never reads it. */
    this.userData = undefined;
  }

  /** The address, or a thrown Error when the object no longer exists. */
  _live() {
    if (this._address === 0) throw new Error(`${this.constructor.name} was destroyed; its handle can no longer be used`);
    return this._address;
  }

  /** True once the object was destroyed (by itself, with its body or with its world). */
  isDestroyed() {
    return this._address === 0;
  }

  /** The world this object belongs to. */
  getWorld() {
    this._live();
    return this._world;
  }
}

function sameWorld(handle, cls, world, name) {
  if (!(handle instanceof cls)) throw new TypeError(`${name} must be a ${cls.name}, not ${describe(handle)}`);
  handle._live();
  if (handle._world !== world) throw new Error(`${name} belongs to another world`);
  return handle;
}

const BODY_DEFINITION = {
  type: bodyType,
  position: (v, n) => vec(v, n),
  angle: (v, n) => num(v, n),
  linearVelocity: (v, n) => vec(v, n, VALUE_LIMIT),
  angularVelocity: (v, n) => num(v, n),
  linearDamping: (v, n) => nonNegative(v, n),
  angularDamping: (v, n) => nonNegative(v, n),
  allowSleep: bool,
  awake: bool,
  fixedRotation: bool,
  bullet: bool,
  active: bool,
  gravityScale: (v, n) => num(v, n),
};

const FILTER = {
  categoryBits: (v, n) => int(v, n, 0, 0xffff),
  maskBits: (v, n) => int(v, n, 0, 0xffff),
  groupIndex: (v, n) => int(v, n, -32768, 32767),
};

function checkFilter(filter, name) {
  const f = checkDefinition(filter, name, FILTER);
  return { categoryBits: f.categoryBits ?? 1, maskBits: f.maskBits ?? 0xffff, groupIndex: f.groupIndex ?? 0 };
}

const FIXTURE_DEFINITION = {
  shape: checkShape,
  friction: (v, n) => nonNegative(v, n),
  restitution: (v, n) => nonNegative(v, n),
  density: (v, n) => nonNegative(v, n),
  isSensor: bool,
  filter: checkFilter,
};

/** A rigid body. Created by World.createBody; valid until it or its world is destroyed. */
export class Body extends Handle {
  _state() {
    core.bodyState(this._live());
    return out();
  }

  _set(setter, a = 0, b = 0, c = 0, d = 0) {
    core.bodySet(this._live(), setter, a, b, c, d);
  }

  _unlocked(what) {
    this._live();
    if (this._world._drawing || this._world.isLocked()) throw new Error(`${what}: the world is locked (called from a callback during a step, a query or drawing)`);
  }

  _map(kind, point, name) {
    const p = vec(point, name, VALUE_LIMIT);
    core.bodyMap(this._live(), kind, p.x, p.y);
    const s = out();
    return { x: s[0], y: s[1] };
  }

  /** Attaches a fixture: createFixture(definition) or createFixture(shape, density). */
  createFixture(definition, density) {
    this._unlocked('createFixture');
    if (density !== undefined || (definition && typeof definition === 'object' && 'type' in definition)) {
      definition = { shape: definition, density: density ?? 0 };
    }
    const userData = definition && typeof definition === 'object' ? definition.userData : undefined;
    const def = checkDefinition(definition, 'fixture definition', FIXTURE_DEFINITION, ['userData']);
    if (!def.shape) throw new TypeError('fixture definition.shape is required');
    const address = core.bodyCreateFixture(this._address, def);
    if (address === 0) throw refusal('createFixture');
    const fixture = this._world._fixture(address);
    fixture.userData = userData;
    return fixture;
  }

  /** Removes and frees one of this body's fixtures. */
  destroyFixture(fixture) {
    this._unlocked('destroyFixture');
    sameWorld(fixture, Fixture, this._world, 'fixture');
    if (fixture.getBody() !== this) throw new Error('destroyFixture: the fixture belongs to another body');
    this._world._epoch++;
    this._world._guard(() => core.bodyDestroyFixture(this._address, fixture._address));
    this._world._forget(this._world._fixtures, fixture._address);
  }

  /** Destroys the body with its fixtures and joints (World.destroyBody). */
  destroy() {
    this._world.destroyBody(this);
  }

  getType() { return BODY_TYPES[this._state()[15]]; }
  setType(type) {
    const t = bodyType(type, 'type');
    this._unlocked('setType');
    this._world._epoch++;
    this._world._guard(() => this._set(11, t));
  }
  getPosition() { const s = this._state(); return { x: s[0], y: s[1] }; }
  getAngle() { return this._state()[2]; }
  /** The origin's transform: position p and rotation q (cosine c, sine s). */
  getTransform() { const s = this._state(); return { p: { x: s[0], y: s[1] }, q: { c: s[21], s: s[22] } }; }
  /** Places the body origin; velocities stay. */
  setTransform(position, angle) {
    const p = vec(position, 'position');
    num(angle, 'angle');
    this._unlocked('setTransform');
    this._set(0, p.x, p.y, angle);
  }
  getWorldCenter() { const s = this._state(); return { x: s[3], y: s[4] }; }
  getLocalCenter() { const s = this._state(); return { x: s[5], y: s[6] }; }
  getLinearVelocity() { const s = this._state(); return { x: s[7], y: s[8] }; }
  setLinearVelocity(v) { const p = vec(v, 'velocity', VALUE_LIMIT); this._set(1, p.x, p.y); }
  getAngularVelocity() { return this._state()[9]; }
  setAngularVelocity(w) { this._set(2, num(w, 'angular velocity')); }
  applyForce(force, point) {
    const f = vec(force, 'force', VALUE_LIMIT);
    const p = vec(point, 'point');
    this._set(3, f.x, f.y, p.x, p.y);
  }
  applyForceToCenter(force) { const f = vec(force, 'force', VALUE_LIMIT); this._set(4, f.x, f.y); }
  applyTorque(torque) { this._set(5, num(torque, 'torque')); }
  applyLinearImpulse(impulse, point) {
    const i = vec(impulse, 'impulse', VALUE_LIMIT);
    const p = vec(point, 'point');
    this._set(6, i.x, i.y, p.x, p.y);
  }
  applyAngularImpulse(impulse) { this._set(7, num(impulse, 'impulse')); }
  getMass() { return this._state()[10]; }
  /** Rotational inertia about the body origin (kg·m²). */
  getInertia() { return this._state()[11]; }
  getMassData() { const s = this._state(); return { mass: s[10], center: { x: s[5], y: s[6] }, I: s[11] }; }
  /** Overrides mass, centre and inertia about the origin (dynamic bodies only). */
  setMassData(data) {
    const d = checkDefinition(data, 'mass data', { mass: (v, n) => nonNegative(v, n), center: (v, n) => vec(v, n), I: (v, n) => nonNegative(v, n) });
    if (d.mass === undefined || d.I === undefined) throw new TypeError('mass data needs mass and I');
    const center = d.center ?? { x: 0, y: 0 };
    // The engine takes the inertia about the centre as I − m·|c|², and it must stay positive.
    const f = Math.fround;
    const mass = d.mass > 0 ? f(d.mass) : 1;
    const aboutCenter = f(f(d.I) - f(mass * f(f(f(center.x) * f(center.x)) + f(f(center.y) * f(center.y)))));
    if (d.I > 0 && !(aboutCenter > 0)) throw new RangeError('mass data: I must exceed mass × |center|² (the inertia about the centre must be positive)');
    this._unlocked('setMassData');
    this._set(17, d.mass, center.x, center.y, d.I);
  }
  resetMassData() { this._unlocked('resetMassData'); this._set(18); }
  getWorldPoint(localPoint) { return this._map(0, localPoint, 'local point'); }
  getWorldVector(localVector) { return this._map(1, localVector, 'local vector'); }
  getLocalPoint(worldPoint) { return this._map(2, worldPoint, 'world point'); }
  getLocalVector(worldVector) { return this._map(3, worldVector, 'world vector'); }
  getLinearVelocityFromWorldPoint(worldPoint) { return this._map(4, worldPoint, 'world point'); }
  getLinearVelocityFromLocalPoint(localPoint) { return this._map(5, localPoint, 'local point'); }
  getLinearDamping() { return this._state()[12]; }
  setLinearDamping(damping) { this._set(8, nonNegative(damping, 'linear damping')); }
  getAngularDamping() { return this._state()[13]; }
  setAngularDamping(damping) { this._set(9, nonNegative(damping, 'angular damping')); }
  getGravityScale() { return this._state()[14]; }
  setGravityScale(scale) { this._set(10, num(scale, 'gravity scale')); }
  isBullet() { return this._state()[18] === 1; }
  setBullet(flag) { this._set(12, +bool(flag, 'bullet')); }
  isSleepingAllowed() { return this._state()[17] === 1; }
  setSleepingAllowed(flag) { this._set(13, +bool(flag, 'sleeping allowed')); }
  isAwake() { return this._state()[16] === 1; }
  setAwake(flag) { this._set(14, +bool(flag, 'awake')); }
  isActive() { return this._state()[19] === 1; }
  setActive(flag) {
    bool(flag, 'active');
    this._unlocked('setActive');
    this._world._epoch++;
    this._world._guard(() => this._set(15, +flag));
  }
  isFixedRotation() { return this._state()[20] === 1; }
  /** Recomputes the mass: refused while the world is locked. */
  setFixedRotation(flag) {
    bool(flag, 'fixed rotation');
    this._unlocked('setFixedRotation');
    this._set(16, +flag);
  }
  /** Newest first. */
  getFixtureList() { return core.bodyFixtures(this._live()).map((a) => this._world._fixture(a)); }
  getJointList() { return core.bodyJoints(this._live()).map((a) => this._world._joint(a)); }
  /** The contacts of the body (valid until the world next steps or changes). */
  getContactList() { return core.bodyContacts(this._live()).map((a) => this._world._contact(a)); }
}

/** A shape attached to a body, with its material and filter. */
export class Fixture extends Handle {
  _state() {
    core.fixtureState(this._live());
    return out();
  }
  _set(setter, a = 0, b = 0, c = 0) { core.fixtureSet(this._live(), setter, a, b, c); }

  /** "circle", "edge", "polygon" or "chain". */
  getType() { return SHAPE_TYPES[this._state()[0]]; }
  /** A copy of the shape in body coordinates, as a shape object. */
  getShape() { return core.fixtureShape(this._live()); }
  getBody() { return this._world._body(core.fixtureBody(this._live())); }
  getChildCount() { return this._state()[8]; }
  isSensor() { return this._state()[4] === 1; }
  // These reach the contact manager and the broad-phase: refused while the world is locked.
  _unlocked(what) { this._live(); this._world._unlocked(what); }
  setSensor(flag) { bool(flag, 'sensor'); this._unlocked('setSensor'); this._set(3, +flag); }
  getFilterData() { const s = this._state(); return { categoryBits: s[5], maskBits: s[6], groupIndex: s[7] }; }
  setFilterData(filter) {
    const f = checkFilter(filter, 'filter');
    this._unlocked('setFilterData');
    this._set(4, f.categoryBits, f.maskBits, f.groupIndex);
  }
  refilter() { this._unlocked('refilter'); this._set(5); }
  getDensity() { return this._state()[1]; }
  /** kg/m²; the body's mass changes at its next resetMassData. */
  setDensity(density) { this._set(0, nonNegative(density, 'density')); }
  getFriction() { return this._state()[2]; }
  setFriction(friction) { this._set(1, nonNegative(friction, 'friction')); }
  getRestitution() { return this._state()[3]; }
  setRestitution(restitution) { this._set(2, nonNegative(restitution, 'restitution')); }
  testPoint(point) { const p = vec(point, 'point'); return core.fixtureTestPoint(this._live(), p.x, p.y); }
  /** The hit of a ray {p1, p2, maxFraction} on one child: {normal, fraction}, or null. */
  rayCast(input, childIndex = 0) {
    const i = checkDefinition(input, 'ray', { p1: (v, n) => vec(v, n), p2: (v, n) => vec(v, n), maxFraction: (v, n) => nonNegative(v, n) });
    if (!i.p1 || !i.p2) throw new TypeError('ray needs p1 and p2');
    int(childIndex, 'child index', 0, this.getChildCount() - 1);
    if (!core.fixtureRayCast(this._address, i.p1.x, i.p1.y, i.p2.x, i.p2.y, i.maxFraction ?? 1, childIndex)) return null;
    const s = out();
    return { normal: { x: s[0], y: s[1] }, fraction: s[2] };
  }
  getMassData() {
    core.fixtureMassData(this._live());
    const s = out();
    return { mass: s[0], center: { x: s[1], y: s[2] }, I: s[3] };
  }
  /** The fat box of one child's proxy (an inactive body's fixtures have none). */
  getAABB(childIndex = 0) {
    const proxies = this._state()[10];
    if (proxies === 0) throw new Error('getAABB: the fixture has no proxy (its body is inactive)');
    int(childIndex, 'child index', 0, proxies - 1);
    core.fixtureAABB(this._address, childIndex);
    const s = out();
    return { lowerBound: { x: s[0], y: s[1] }, upperBound: { x: s[2], y: s[3] } };
  }
  destroy() { this.getBody().destroyFixture(this); }
}

/**
 * A touching or potential contact between two fixture children. Handed to listener callbacks
 * and returned by getContactList; valid only during that callback, or until the world next
 * steps or changes.
 */
export class Contact {
  constructor(world, address, epoch) {
    this._world = world;
    this._address = address;
    this._epoch = epoch;
  }
  _live() {
    if (this._address === 0 || this._epoch !== this._world._epoch || this._world._address === 0) {
      throw new Error('Contact is no longer valid: contacts are valid only inside the callback that received them, or until the world steps or changes');
    }
    return this._address;
  }
  _state() { core.contactState(this._live()); return out(); }
  _set(setter, value = 0) { core.contactSet(this._live(), setter, value); }
  getFixtureA() { return this._world._fixture(core.contactFixture(this._live(), false)); }
  getFixtureB() { return this._world._fixture(core.contactFixture(this._live(), true)); }
  getChildIndexA() { return this._state()[5]; }
  getChildIndexB() { return this._state()[6]; }
  isTouching() { return this._state()[0] === 1; }
  isEnabled() { return this._state()[1] === 1; }
  /** Disables the contact for this step (from preSolve). */
  setEnabled(flag) { this._set(0, +bool(flag, 'enabled')); }
  getFriction() { return this._state()[2]; }
  setFriction(friction) { this._set(1, nonNegative(friction, 'friction')); }
  resetFriction() { this._set(4); }
  getRestitution() { return this._state()[3]; }
  setRestitution(restitution) { this._set(2, nonNegative(restitution, 'restitution')); }
  resetRestitution() { this._set(5); }
  getTangentSpeed() { return this._state()[4]; }
  setTangentSpeed(speed) { this._set(3, num(speed, 'tangent speed')); }
  /** Makes the contact be filtered again at the next step. */
  flagForFiltering() { this._set(6); }
  /** The manifold in world coordinates: unit normal from A to B and its points. */
  getWorldManifold() {
    const s = this._state();
    const count = s[7];
    const pointsOut = [];
    for (let i = 0; i < count; i++) pointsOut.push({ x: s[10 + 2 * i], y: s[11 + 2 * i] });
    return { normal: { x: s[8], y: s[9] }, points: pointsOut };
  }
  /** The manifold's point count and the solver's impulses at its points. */
  getManifold() {
    const s = this._state();
    const count = s[7];
    return { pointCount: count, normalImpulses: [s[14], s[15]].slice(0, count), tangentImpulses: [s[16], s[17]].slice(0, count) };
  }
}

// ---------------------------------------------------------------------------------------------
// Joints.

// The module's numbers for each kind's values (src/peJsJoints.cpp).
const V = {
  length: 0, frequency: 1, dampingRatio: 2, maxForce: 3, maxTorque: 4, ratio: 5, maxLength: 6,
  referenceAngle: 7, jointAngle: 8, jointTranslation: 9, jointSpeed: 10, limitEnabled: 11,
  lowerLimit: 12, upperLimit: 13, limitState: 14, motorEnabled: 15, motorSpeed: 16,
  maxMotorTorque: 17, maxMotorForce: 18, motorTorque: 19, motorForce: 20, lengthA: 21, lengthB: 22,
  referenceLengthA: 23, referenceLengthB: 24, joint1: 25, joint2: 26, limits: 27, target: 28,
  localAxisA: 29, groundAnchorA: 30, groundAnchorB: 31,
};

/** A constraint between two bodies; the kinds are its subclasses. */
export class Joint extends Handle {
  _state(invDt = 0) { core.jointState(this._live(), invDt); return out(); }
  _get(value, invDt = 0) { return core.jointGet(this._live(), value, invDt); }
  _flag(value) { return this._get(value) === 1; }
  _vec(value) { this._get(value); const s = out(); return { x: s[0], y: s[1] }; }
  _put(value, a = 0, b = 0) { core.jointSet(this._live(), value, a, b); }

  /** "revolute", "prismatic", "distance", "pulley", "mouse", "gear", "wheel", "weld", "friction" or "rope". */
  getType() { return JOINT_TYPES[this._state()[0]]; }
  getBodyA() { return this._world._body(core.jointBody(this._live(), false)); }
  getBodyB() { return this._world._body(core.jointBody(this._live(), true)); }
  /** Anchor on body A in world coordinates. */
  getAnchorA() { const s = this._state(); return { x: s[1], y: s[2] }; }
  getAnchorB() { const s = this._state(); return { x: s[3], y: s[4] }; }
  /** Anchor in body A's frame (zero for a mouse joint). */
  getLocalAnchorA() { const s = this._state(); return { x: s[10], y: s[11] }; }
  getLocalAnchorB() { const s = this._state(); return { x: s[12], y: s[13] }; }
  /** The reaction force on body B at its anchor (N), for the inverse step inverseDt (1/s). */
  getReactionForce(inverseDt) { const s = this._state(num(inverseDt, 'inverse time step')); return { x: s[5], y: s[6] }; }
  getReactionTorque(inverseDt) { return this._state(num(inverseDt, 'inverse time step'))[7]; }
  getCollideConnected() { return this._state()[8] === 1; }
  /** True when both bodies are active. */
  isActive() { return this._state()[9] === 1; }
  destroy() { this._world.destroyJoint(this); }
}

function limits(joint, lower, upper) {
  num(lower, 'lower limit');
  num(upper, 'upper limit');
  if (lower > upper) throw new RangeError(`the lower limit ${lower} is above the upper limit ${upper}`);
  joint._put(V.limits, lower, upper);
}

// What the motorised kinds share (revolute, prismatic, wheel), and the limits of the first two.
class MotorisedJoint extends Joint {
  isMotorEnabled() { return this._flag(V.motorEnabled); }
  enableMotor(flag) { this._put(V.motorEnabled, +bool(flag, 'motor')); }
  getMotorSpeed() { return this._get(V.motorSpeed); }
  setMotorSpeed(speed) { this._put(V.motorSpeed, num(speed, 'motor speed')); }
  getJointSpeed() { return this._get(V.jointSpeed); }
}

class LimitedJoint extends MotorisedJoint {
  getReferenceAngle() { return this._get(V.referenceAngle); }
  isLimitEnabled() { return this._flag(V.limitEnabled); }
  enableLimit(flag) { this._put(V.limitEnabled, +bool(flag, 'limit')); }
  getLowerLimit() { return this._get(V.lowerLimit); }
  getUpperLimit() { return this._get(V.upperLimit); }
  setLimits(lower, upper) { limits(this, lower, upper); }
  getLimitState() { return LIMIT_STATES[this._get(V.limitState)]; }
}

export class RevoluteJoint extends LimitedJoint {
  getJointAngle() { return this._get(V.jointAngle); }
  getMaxMotorTorque() { return this._get(V.maxMotorTorque); }
  setMaxMotorTorque(torque) { this._put(V.maxMotorTorque, nonNegative(torque, 'max motor torque')); }
  getMotorTorque(inverseDt) { return this._get(V.motorTorque, num(inverseDt, 'inverse time step')); }
}

export class PrismaticJoint extends LimitedJoint {
  getLocalAxisA() { return this._vec(V.localAxisA); }
  getJointTranslation() { return this._get(V.jointTranslation); }
  getMaxMotorForce() { return this._get(V.maxMotorForce); }
  setMaxMotorForce(force) { this._put(V.maxMotorForce, nonNegative(force, 'max motor force')); }
  getMotorForce(inverseDt) { return this._get(V.motorForce, num(inverseDt, 'inverse time step')); }
}

export class DistanceJoint extends Joint {
  getLength() { return this._get(V.length); }
  setLength(length) { this._put(V.length, nonNegative(length, 'length', LENGTH_LIMIT)); }
  getFrequency() { return this._get(V.frequency); }
  setFrequency(hz) { this._put(V.frequency, nonNegative(hz, 'frequency')); }
  getDampingRatio() { return this._get(V.dampingRatio); }
  setDampingRatio(ratio) { this._put(V.dampingRatio, nonNegative(ratio, 'damping ratio')); }
}

export class PulleyJoint extends Joint {
  getGroundAnchorA() { return this._vec(V.groundAnchorA); }
  getGroundAnchorB() { return this._vec(V.groundAnchorB); }
  getLengthA() { return this._get(V.lengthA); }
  getLengthB() { return this._get(V.lengthB); }
  getReferenceLengthA() { return this._get(V.referenceLengthA); }
  getReferenceLengthB() { return this._get(V.referenceLengthB); }
  getRatio() { return this._get(V.ratio); }
}

export class MouseJoint extends Joint {
  getTarget() { return this._vec(V.target); }
  setTarget(target) { const t = vec(target, 'target'); this._put(V.target, t.x, t.y); }
  getMaxForce() { return this._get(V.maxForce); }
  setMaxForce(force) { this._put(V.maxForce, nonNegative(force, 'max force')); }
  getFrequency() { return this._get(V.frequency); }
  setFrequency(hz) { this._put(V.frequency, nonNegative(hz, 'frequency')); }
  getDampingRatio() { return this._get(V.dampingRatio); }
  setDampingRatio(ratio) { this._put(V.dampingRatio, nonNegative(ratio, 'damping ratio')); }
}

export class GearJoint extends Joint {
  /** The coupled joint, or null once it was destroyed. */
  getJoint1() { return this._world._joint(this._get(V.joint1)); }
  getJoint2() { return this._world._joint(this._get(V.joint2)); }
  getRatio() { return this._get(V.ratio); }
  setRatio(ratio) { this._put(V.ratio, num(ratio, 'ratio')); }
}

export class WheelJoint extends MotorisedJoint {
  getLocalAxisA() { return this._vec(V.localAxisA); }
  getJointTranslation() { return this._get(V.jointTranslation); }
  getMaxMotorTorque() { return this._get(V.maxMotorTorque); }
  setMaxMotorTorque(torque) { this._put(V.maxMotorTorque, nonNegative(torque, 'max motor torque')); }
  getMotorTorque(inverseDt) { return this._get(V.motorTorque, num(inverseDt, 'inverse time step')); }
  getSpringFrequencyHz() { return this._get(V.frequency); }
  setSpringFrequencyHz(hz) { this._put(V.frequency, nonNegative(hz, 'frequency')); }
  getSpringDampingRatio() { return this._get(V.dampingRatio); }
  setSpringDampingRatio(ratio) { this._put(V.dampingRatio, nonNegative(ratio, 'damping ratio')); }
}

export class WeldJoint extends Joint {
  getReferenceAngle() { return this._get(V.referenceAngle); }
  getFrequency() { return this._get(V.frequency); }
  setFrequency(hz) { this._put(V.frequency, nonNegative(hz, 'frequency')); }
  getDampingRatio() { return this._get(V.dampingRatio); }
  setDampingRatio(ratio) { this._put(V.dampingRatio, nonNegative(ratio, 'damping ratio')); }
}

export class FrictionJoint extends Joint {
  getMaxForce() { return this._get(V.maxForce); }
  setMaxForce(force) { this._put(V.maxForce, nonNegative(force, 'max force')); }
  getMaxTorque() { return this._get(V.maxTorque); }
  setMaxTorque(torque) { this._put(V.maxTorque, nonNegative(torque, 'max torque')); }
}

export class RopeJoint extends Joint {
  getMaxLength() { return this._get(V.maxLength); }
  getLimitState() { return LIMIT_STATES[this._get(V.limitState)]; }
}

const JOINT_CLASSES = [null, RevoluteJoint, PrismaticJoint, DistanceJoint, PulleyJoint, MouseJoint,
  GearJoint, WheelJoint, WeldJoint, FrictionJoint, RopeJoint];

const point = (v, n) => vec(v, n);
const value = (v, n) => num(v, n);
const nonNeg = (v, n) => nonNegative(v, n);
const length = (v, n) => nonNegative(v, n, LENGTH_LIMIT);
const anchors = { localAnchorA: point, localAnchorB: point };
// Each kind's definition members beyond type, bodyA, bodyB, collideConnected and userData.
const JOINT_DEFINITIONS = {
  revolute: { anchor: point, ...anchors, referenceAngle: value, enableLimit: bool, lowerAngle: value, upperAngle: value, enableMotor: bool, motorSpeed: value, maxMotorTorque: nonNeg },
  prismatic: { anchor: point, axis: direction, ...anchors, localAxisA: direction, referenceAngle: value, enableLimit: bool, lowerTranslation: value, upperTranslation: value, enableMotor: bool, maxMotorForce: nonNeg, motorSpeed: value },
  distance: { anchorA: point, anchorB: point, ...anchors, length, frequencyHz: nonNeg, dampingRatio: nonNeg },
  pulley: { groundAnchorA: point, groundAnchorB: point, anchorA: point, anchorB: point, ...anchors, lengthA: length, lengthB: length, ratio: (v, n) => positive(v, n) },
  mouse: { target: point, maxForce: nonNeg, frequencyHz: nonNeg, dampingRatio: nonNeg },
  gear: { joint1: () => undefined, joint2: () => undefined, ratio: value },
  wheel: { anchor: point, axis: direction, ...anchors, localAxisA: direction, enableMotor: bool, maxMotorTorque: nonNeg, motorSpeed: value, frequencyHz: nonNeg, dampingRatio: nonNeg },
  weld: { anchor: point, ...anchors, referenceAngle: value, frequencyHz: nonNeg, dampingRatio: nonNeg },
  friction: { anchor: point, ...anchors, maxForce: nonNeg, maxTorque: nonNeg },
  rope: { ...anchors, maxLength: length },
};

function requireTogether(def, keys, kind) {
  const given = keys.filter((k) => def[k] !== undefined);
  if (given.length > 0 && given.length < keys.length) {
    throw new TypeError(`${kind} joint definition: ${keys.join(', ')} go together (missing ${keys.filter((k) => def[k] === undefined).join(', ')})`);
  }
}

function checkJoint(world, definition) {
  plainObject(definition, 'joint definition');
  const kind = definition.type;
  const checks = JOINT_DEFINITIONS[kind];
  if (!checks) throw new TypeError(`joint definition.type must be one of ${JOINT_TYPES.slice(1).join(', ')}, not ${describe(kind)}`);
  const def = checkDefinition(definition, `${kind} joint definition`,
    { ...checks, collideConnected: bool }, ['type', 'bodyA', 'bodyB', 'userData']);
  let { bodyA, bodyB } = definition;
  if (kind === 'gear') {
    const joint1 = sameWorld(definition.joint1, Joint, world, 'gear joint definition.joint1');
    const joint2 = sameWorld(definition.joint2, Joint, world, 'gear joint definition.joint2');
    for (const j of [joint1, joint2]) {
      if (!(j instanceof RevoluteJoint || j instanceof PrismaticJoint)) throw new TypeError('a gear couples revolute and prismatic joints only');
    }
    bodyA = bodyA ?? joint1.getBodyB();
    bodyB = bodyB ?? joint2.getBodyB();
    def.joint1 = joint1._address;
    def.joint2 = joint2._address;
  }
  sameWorld(bodyA, Body, world, `${kind} joint definition.bodyA`);
  sameWorld(bodyB, Body, world, `${kind} joint definition.bodyB`);
  if (bodyA === bodyB && kind !== 'gear') throw new Error(`${kind} joint definition: bodyA and bodyB are the same body`);
  if ((kind === 'prismatic' || kind === 'wheel') && def.anchor !== undefined) requireTogether(def, ['anchor', 'axis'], kind);
  if (kind === 'distance') requireTogether(def, ['anchorA', 'anchorB'], kind);
  if (kind === 'pulley') {
    requireTogether(def, ['groundAnchorA', 'groundAnchorB', 'anchorA', 'anchorB'], kind);
    if (def.anchorA === undefined) {
      for (const k of ['groundAnchorA', 'groundAnchorB']) if (def[k] === undefined) throw new TypeError(`pulley joint definition needs ${k}`);
    }
  }
  for (const [lower, upper] of [['lowerAngle', 'upperAngle'], ['lowerTranslation', 'upperTranslation']]) {
    if (def[lower] !== undefined && def[upper] !== undefined && def[lower] > def[upper]) {
      throw new RangeError(`${kind} joint definition: ${lower} is above ${upper}`);
    }
  }
  return { ...def, kind: JOINT_TYPES.indexOf(kind), bodyA: bodyA._address, bodyB: bodyB._address };
}

// ---------------------------------------------------------------------------------------------
// The world.

// Frees the module memory of worlds that were dropped without destroy().
const finalizer = typeof FinalizationRegistry === 'function'
  ? new FinalizationRegistry((native) => { if (!native.isDeleted()) native.delete(); })
  : null;

/** Receives the module's callbacks for one world and hands them to the user's objects. */
class Dispatcher {
  // The module holds the dispatcher for as long as the engine world lives; a strong reference
  // back would keep a dropped World from ever being collected (and freed by the finalizer).
  // Callbacks only come during the World's own calls, so the reference is alive then.
  constructor(world) {
    this.worldRef = new WeakRef(world);
    this.queries = [];
  }
  get world() {
    return this.worldRef.deref();
  }
  // A user's function never throws into the engine: the first error is kept and thrown when
  // the engine call that made the callback returns.
  run(fn, fallback) {
    try {
      return fn();
    } catch (error) {
      if (this.world._pendingError === null) this.world._pendingError = error;
      return fallback;
    }
  }
  goodbye(map, address, method) {
    const w = this.world;
    const listener = w._destructionListener;
    if (listener && typeof listener[method] === 'function') {
      const handle = map === w._joints ? w._joint(address) : w._fixture(address);
      this.run(() => listener[method](handle));
    }
    w._forget(map, address);
  }
  goodbyeJoint(address) { this.goodbye(this.world._joints, address, 'sayGoodbyeJoint'); }
  goodbyeFixture(address) { this.goodbye(this.world._fixtures, address, 'sayGoodbyeFixture'); }
  shouldCollide(a, b) {
    const w = this.world;
    const filter = w._contactFilter;
    const fn = typeof filter === 'function' ? filter : filter.shouldCollide.bind(filter);
    return this.run(() => Boolean(fn(w._fixture(a), w._fixture(b))), core.defaultShouldCollide(a, b));
  }
  contact(method, address, extra) {
    const w = this.world;
    const contact = new Contact(w, address, w._epoch);
    this.run(() => w._contactListener[method](contact, extra));
    contact._address = 0;
  }
  beginContact(address) { this.contact('beginContact', address); }
  endContact(address) { this.contact('endContact', address); }
  preSolve(address, oldManifold) { this.contact('preSolve', address, { pointCount: core.manifoldPointCount(oldManifold) }); }
  postSolve(address) {
    const s = out();
    const count = s[0];
    const impulse = { count, normalImpulses: [s[1], s[2]].slice(0, count), tangentImpulses: [s[3], s[4]].slice(0, count) };
    this.contact('postSolve', address, impulse);
  }
  queryReport(address) {
    const callback = this.queries[this.queries.length - 1];
    return this.run(() => callback(this.world._fixture(address)) !== false, false);
  }
  rayReport(address) {
    const s = out();
    const hit = { point: { x: s[0], y: s[1] }, normal: { x: s[2], y: s[3] }, fraction: s[4] };
    const callback = this.queries[this.queries.length - 1];
    return this.run(() => {
      const r = callback(this.world._fixture(address), hit.point, hit.normal, hit.fraction);
      if (typeof r !== 'number' || Number.isNaN(r)) throw new TypeError('a ray-cast callback must return a number (−1 ignore, 0 stop, a fraction to clip, 1 go on)');
      return r;
    }, 0);
  }
  draw(method, make) {
    const target = this.world._debugDraw;
    if (target && typeof target[method] === 'function') this.run(() => target[method](...make(out())));
  }
  drawPolygon(count) { this.draw('drawPolygon', (s) => [polygon(s, count), color(s)]); }
  drawSolidPolygon(count) { this.draw('drawSolidPolygon', (s) => [polygon(s, count), color(s)]); }
  drawCircle() { this.draw('drawCircle', (s) => [{ x: s[3], y: s[4] }, s[5], color(s)]); }
  drawSolidCircle() { this.draw('drawSolidCircle', (s) => [{ x: s[3], y: s[4] }, s[5], { x: s[6], y: s[7] }, color(s)]); }
  drawSegment() { this.draw('drawSegment', (s) => [{ x: s[3], y: s[4] }, { x: s[5], y: s[6] }, color(s)]); }
  drawTransform() { this.draw('drawTransform', (s) => [{ p: { x: s[0], y: s[1] }, q: { c: s[2], s: s[3] } }]); }
}

// pendra-run's limit on a document's size, and far more nesting than a world document has.
const DOCUMENT_LIMIT = 64 * 1024 * 1024;
const NESTING_LIMIT = 256;

/** The deepest nesting of arrays and objects, outside strings and comments. */
function nestingDepth(text) {
  let depth = 0;
  let deepest = 0;
  for (let i = 0; i < text.length; i++) {
    const ch = text.charCodeAt(i);
    if (ch === 0x22) { // a string: skip to its closing quote
      for (i++; i < text.length && text.charCodeAt(i) !== 0x22; i++) if (text.charCodeAt(i) === 0x5c) i++;
    } else if (ch === 0x2f && text.charCodeAt(i + 1) === 0x2f) { // a line comment
      while (i < text.length && text.charCodeAt(i) !== 0x0a) i++;
    } else if (ch === 0x2f && text.charCodeAt(i + 1) === 0x2a) { // a block comment
      const end = text.indexOf('*/', i + 2);
      i = end < 0 ? text.length : end + 1;
    } else if (ch === 0x5b || ch === 0x7b) {
      deepest = Math.max(deepest, ++depth);
    } else if (ch === 0x5d || ch === 0x7d) {
      depth--;
    }
  }
  return deepest;
}

function color(s) {
  return { r: s[0], g: s[1], b: s[2] };
}

function polygon(s, count) {
  const vertices = [];
  for (let i = 0; i < count; i++) vertices.push({ x: s[3 + 2 * i], y: s[4 + 2 * i] });
  return vertices;
}

/** The simulation container and the only factory of bodies and joints. */
export class World {
  /** An empty world with gravity in m/s² (default {x: 0, y: -10}). */
  constructor(gravity = { x: 0, y: -10 }) {
    requireCore();
    const g = vec(gravity, 'gravity', VALUE_LIMIT);
    this._dispatcher = new Dispatcher(this);
    this._native = new core.World(g.x, g.y, this._dispatcher);
    this._address = this._native.address();
    this._bodies = new Map();
    this._fixtures = new Map();
    this._joints = new Map();
    // Bumped whenever contacts may have been destroyed: a Contact handle is valid within one.
    this._epoch = 0;
    this._pendingError = null;
    this._contactListener = null;
    this._contactFilter = null;
    this._destructionListener = null;
    this._debugDraw = null;
    this._drawing = false;
    /** Lines the JSON reader printed about parts of the document it skipped (fromJSON). */
    this.loadNotes = [];
    if (finalizer) finalizer.register(this, this._native, this);
  }

  /** A world built from a JSON world document (the same documents as the native builds). */
  static fromJSON(text) {
    if (typeof text !== 'string') {
      if (text !== null && typeof text === 'object') text = JSON.stringify(text);
      else throw new TypeError(`fromJSON takes a JSON document as a string, not ${describe(text)}`);
    }
    if (text.length > DOCUMENT_LIMIT) throw new RangeError(`fromJSON: the document is larger than ${DOCUMENT_LIMIT} characters`);
    // The JSON library reports nesting beyond its limit by throwing, and a module built
    // without exception handling cannot catch that: such text is refused here.
    if (nestingDepth(text) > NESTING_LIMIT) throw new RangeError(`fromJSON: the document nests deeper than ${NESTING_LIMIT} levels`);
    let parsed = null;
    try {
      parsed = JSON.parse(text);
    } catch (error) {
      parsed = undefined;
      // The reader also takes comments, which JSON.parse refuses: let it try.
    }
    if (parsed !== undefined && (parsed === null || typeof parsed !== 'object' || Array.isArray(parsed))) {
      throw new Error('fromJSON: a world document is a JSON object');
    }
    const world = new World({ x: 0, y: 0 });
    readerNotes = [];
    let loaded = false;
    try {
      loaded = world._native.load(text);
    } catch (error) {
      loaded = false;
    } finally {
      world.loadNotes = readerNotes;
      readerNotes = null;
    }
    if (!loaded) {
      const notes = world.loadNotes;
      world.destroy();
      // The reader's lines say where the text broke (line, column), as pendra-run prints them.
      const where = notes.map((line) => line.replace(/^\*\s*/, '').trim()).filter((line) => line !== '');
      throw new Error('fromJSON: the text is not a JSON world document' + (where.length > 0 ? `: ${where.join('; ')}` : ''));
    }
    world._address = world._native.address();
    return world;
  }

  _live() {
    if (this._address === 0) throw new Error('World was destroyed; its handle can no longer be used');
    return this._native;
  }

  _unlocked(what) {
    const native = this._live();
    // The engine does not lock the world while it draws, but its drawing walks the lists.
    if (this._drawing || this.isLocked()) throw new Error(`${what}: the world is locked (called from a callback during a step, a query or drawing)`);
    return native;
  }

  // Runs an engine call that may make callbacks, then throws what a callback threw.
  _guard(fn) {
    this._pendingError = null;
    const result = fn();
    const error = this._pendingError;
    if (error !== null) {
      this._pendingError = null;
      throw error;
    }
    return result;
  }

  _wrap(map, address, make) {
    if (address === 0) return null;
    let handle = map.get(address);
    if (!handle) {
      handle = make();
      map.set(address, handle);
    }
    return handle;
  }
  _body(address) { return this._wrap(this._bodies, address, () => new Body(this, address)); }
  _fixture(address) { return this._wrap(this._fixtures, address, () => new Fixture(this, address)); }
  _joint(address) {
    return this._wrap(this._joints, address, () => {
      core.jointState(address, 0);
      return new JOINT_CLASSES[out()[0]](this, address);
    });
  }
  _contact(address) { return new Contact(this, address, this._epoch); }
  _forget(map, address) {
    const handle = map.get(address);
    if (handle) {
      handle._address = 0;
      map.delete(address);
    }
  }

  /** Frees the world and everything in it; every handle of it throws from now on. */
  destroy() {
    if (this._address === 0) return;
    this._unlocked('destroy');
    for (const map of [this._bodies, this._fixtures, this._joints]) {
      for (const handle of map.values()) handle._address = 0;
      map.clear();
    }
    this._address = 0;
    this._epoch++;
    if (finalizer) finalizer.unregister(this);
    this._native.delete();
    this._native = null;
  }

  isDestroyed() { return this._address === 0; }

  /** Advances the world by timeStep seconds (default 8 velocity and 3 position iterations). */
  step(timeStep, velocityIterations = 8, positionIterations = 3) {
    const native = this._unlocked('step');
    nonNegative(timeStep, 'time step');
    int(velocityIterations, 'velocity iterations', 0, 100000);
    int(positionIterations, 'position iterations', 0, 100000);
    this._epoch++;
    this._guard(() => native.step(timeStep, velocityIterations, positionIterations));
  }

  /** count steps looped inside the module: the same results as count step calls. */
  stepMany(timeStep, velocityIterations, positionIterations, count) {
    const native = this._unlocked('stepMany');
    nonNegative(timeStep, 'time step');
    int(velocityIterations, 'velocity iterations', 0, 100000);
    int(positionIterations, 'position iterations', 0, 100000);
    int(count, 'count', 0, 2 ** 31 - 1);
    this._epoch++;
    this._guard(() => native.stepMany(timeStep, velocityIterations, positionIterations, count));
  }

  _settings() { this._live().settings(); return out(); }
  _set(setting, a = 0, b = 0) { this._live().set(setting, a, b); }

  getGravity() { const s = this._settings(); return { x: s[0], y: s[1] }; }
  setGravity(gravity) { const g = vec(gravity, 'gravity', VALUE_LIMIT); this._set(0, g.x, g.y); }
  getAllowSleeping() { return this._settings()[2] === 1; }
  /** Switching sleep off wakes every body. */
  setAllowSleeping(flag) { this._set(1, +bool(flag, 'allow sleeping')); }
  getWarmStarting() { return this._settings()[3] === 1; }
  setWarmStarting(flag) { this._set(2, +bool(flag, 'warm starting')); }
  getContinuousPhysics() { return this._settings()[4] === 1; }
  setContinuousPhysics(flag) { this._set(3, +bool(flag, 'continuous physics')); }
  getSubStepping() { return this._settings()[5] === 1; }
  setSubStepping(flag) { this._set(4, +bool(flag, 'sub-stepping')); }
  getAutoClearForces() { return this._settings()[6] === 1; }
  setAutoClearForces(flag) { this._set(5, +bool(flag, 'auto clear forces')); }
  clearForces() { this._set(6); }
  getBodyCount() { return this._settings()[7]; }
  getJointCount() { return this._settings()[8]; }
  getContactCount() { return this._settings()[9]; }
  getProxyCount() { return this._settings()[10]; }
  getTreeHeight() { return this._settings()[11]; }
  getTreeBalance() { this._live().treeStats(); return out()[0]; }
  getTreeQuality() { this._live().treeStats(); return out()[1]; }
  /** The solver and its tuning: {solver, subSteps, contactHertz, contactDampingRatio, pushoutSpeed, jointHertz, jointDampingRatio, jointIterations, relaxIterations, restitutionThreshold}. */
  getSolverSettings() {
    this._live().solverSettings();
    const s = out();
    return { solver: SOLVERS[s[0]], subSteps: s[1], contactHertz: s[2], contactDampingRatio: s[3], pushoutSpeed: s[4],
      jointHertz: s[5], jointDampingRatio: s[6], jointIterations: s[7], relaxIterations: s[8], restitutionThreshold: s[9] };
  }
  /** Changes the members given; the rest stay. "sequential-impulse" (the default) or "soft-step". */
  setSolverSettings(settings) {
    const native = this._unlocked('setSolverSettings');
    const count = (v, n) => int(v, n, 1, 64);
    const def = checkDefinition(settings, 'solver settings', {
      solver: (v, n) => { const k = SOLVERS.indexOf(v); if (k < 0) throw new TypeError(`${n} must be "sequential-impulse" or "soft-step", not ${describe(v)}`); return k; },
      subSteps: count, jointIterations: count, relaxIterations: (v, n) => int(v, n, 0, 64),
      contactHertz: (v, n) => nonNegative(v, n), contactDampingRatio: (v, n) => nonNegative(v, n), pushoutSpeed: (v, n) => nonNegative(v, n),
      jointHertz: (v, n) => nonNegative(v, n), jointDampingRatio: (v, n) => nonNegative(v, n), restitutionThreshold: (v, n) => nonNegative(v, n),
    });
    if (def.solver !== undefined) { def.kind = def.solver; delete def.solver; }
    const problem = native.setSolverSettings(def);
    if (problem) throw new RangeError(`solver settings: ${problem}`);
  }
  getSolver() { return this.getSolverSettings().solver; }
  setSolver(solver) { this.setSolverSettings({ solver }); }
  /** Threads the step may use; this package's module has no threads, so it stays 1. */
  getWorkerCount() { return this._settings()[15]; }
  /** Asks for count threads (1 to 256); every count gives the same results. */
  setWorkerCount(count) { this._set(7, int(count, 'worker count', 1, 256)); }
  /** True inside step (in callbacks): creating and destroying is refused then. */
  isLocked() { return this._live().locked(); }
  /** Milliseconds of each phase of the last step. */
  getProfile() {
    this._live().profile();
    const s = out();
    return { step: s[0], collide: s[1], solve: s[2], solveInit: s[3], solveVelocity: s[4], solvePosition: s[5], solveTOI: s[6], broadphase: s[7] };
  }

  /** A new body from a definition (every member optional; type "static" by default). */
  createBody(definition = {}) {
    const native = this._unlocked('createBody');
    const def = checkDefinition(definition, 'body definition', BODY_DEFINITION, ['userData']);
    const address = native.createBody(def);
    if (address === 0) throw refusal('createBody');
    const body = this._body(address);
    body.userData = definition.userData;
    return body;
  }

  /** Destroys a body with its fixtures and joints; their handles throw from now on. */
  destroyBody(body) {
    const native = this._unlocked('destroyBody');
    sameWorld(body, Body, this, 'body');
    const address = body._address;
    this._epoch++;
    try {
      this._guard(() => native.destroyBody(address));
    } finally {
      this._forget(this._bodies, address);
    }
  }

  /** A new joint from a definition: {type, bodyA, bodyB, ...the kind's members}. */
  createJoint(definition) {
    const native = this._unlocked('createJoint');
    const def = checkJoint(this, definition);
    const address = native.createJoint(def);
    if (address === 0) throw refusal(`createJoint (${definition.type})`);
    const joint = this._joint(address);
    joint.userData = definition.userData;
    return joint;
  }

  /** Destroys a joint and wakes its bodies. */
  destroyJoint(joint) {
    const native = this._unlocked('destroyJoint');
    sameWorld(joint, Joint, this, 'joint');
    const address = joint._address;
    native.destroyJoint(address);
    this._forget(this._joints, address);
  }

  /** Every body, newest first. */
  getBodyList() { return this._live().bodies().map((a) => this._body(a)); }
  /** Every joint, newest first. */
  getJointList() { return this._live().joints().map((a) => this._joint(a)); }
  /** Every contact (valid until the world next steps or changes). */
  getContactList() { return this._live().contacts().map((a) => this._contact(a)); }

  /** Calls callback(fixture) for each fixture whose fat box overlaps the box; false stops. */
  queryAABB(aabb, callback) {
    const native = this._live();
    plainObject(aabb, 'aabb');
    const lower = vec(aabb.lowerBound, 'aabb.lowerBound');
    const upper = vec(aabb.upperBound, 'aabb.upperBound');
    if (lower.x > upper.x || lower.y > upper.y) throw new RangeError('aabb: lowerBound must not be above upperBound');
    if (typeof callback !== 'function') throw new TypeError('queryAABB needs a callback function');
    this._dispatcher.queries.push(callback);
    try {
      this._guard(() => native.queryAABB(lower.x, lower.y, upper.x, upper.y, this._dispatcher));
    } finally {
      this._dispatcher.queries.pop();
    }
  }

  /**
   * Calls callback(fixture, point, normal, fraction) for each fixture the segment point1 →
   * point2 hits; its return value clips the ray (−1 ignore, 0 stop, fraction, 1 go on).
   */
  rayCast(point1, point2, callback) {
    const native = this._live();
    const p1 = vec(point1, 'point1');
    const p2 = vec(point2, 'point2');
    if (typeof callback !== 'function') throw new TypeError('rayCast needs a callback function');
    // A zero-length ray has no direction to cast along.
    if (p1.x === p2.x && p1.y === p2.y) return;
    this._dispatcher.queries.push(callback);
    try {
      this._guard(() => native.rayCast(p1.x, p1.y, p2.x, p2.y, this._dispatcher));
    } finally {
      this._dispatcher.queries.pop();
    }
  }

  /** The closest hit of the segment: {fixture, point, normal, fraction}, or null. */
  rayCastClosest(point1, point2) {
    let best = null;
    this.rayCast(point1, point2, (fixture, point, normal, fraction) => {
      best = { fixture, point, normal, fraction };
      return fraction;
    });
    return best;
  }

  /** The fixtures that contain the world point. */
  queryPoint(point) {
    const p = vec(point, 'point');
    const found = [];
    const d = 0.001;
    this.queryAABB({ lowerBound: { x: p.x - d, y: p.y - d }, upperBound: { x: p.x + d, y: p.y + d } }, (fixture) => {
      if (fixture.testPoint(p)) found.push(fixture);
      return true;
    });
    return found;
  }

  /** Moves every body (and mouse joint target) by −newOrigin; fails on worlds with pulleys. */
  shiftOrigin(newOrigin) {
    const native = this._unlocked('shiftOrigin');
    const o = vec(newOrigin, 'origin');
    native.shiftOrigin(o.x, o.y);
  }

  /** Receives begin, end, preSolve and postSolve events: an object with any of those methods, or null. */
  setContactListener(listener) {
    this._live();
    if (listener !== null && (typeof listener !== 'object' && typeof listener !== 'function')) {
      throw new TypeError(`a contact listener is an object with callback methods, or null; not ${describe(listener)}`);
    }
    this._contactListener = listener;
    this._updateCallbacks();
  }

  /** Decides which fixture pairs collide: a function (fixtureA, fixtureB) => boolean, an object with shouldCollide, or null. */
  setContactFilter(filter) {
    this._live();
    if (filter !== null && typeof filter !== 'function' && !(filter && typeof filter.shouldCollide === 'function')) {
      throw new TypeError('a contact filter is a function, an object with shouldCollide, or null');
    }
    this._contactFilter = filter;
    this._updateCallbacks();
  }

  /** Told about joints and fixtures destroyed with their body: sayGoodbyeJoint(joint), sayGoodbyeFixture(fixture). */
  setDestructionListener(listener) {
    this._live();
    if (listener !== null && typeof listener !== 'object') throw new TypeError('a destruction listener is an object, or null');
    this._destructionListener = listener;
  }

  _updateCallbacks() {
    const l = this._contactListener;
    const has = (m) => (l && typeof l[m] === 'function' ? 1 : 0);
    const mask = has('beginContact') | (has('endContact') << 1) | (has('preSolve') << 2) | (has('postSolve') << 3) |
      ((this._contactFilter ? 1 : 0) << 4);
    this._native.setCallbacks(mask);
  }

  /** What drawDebugData draws through: an object with drawPolygon, drawSolidPolygon, drawCircle, drawSolidCircle, drawSegment, drawTransform (any may be missing), and optional flags. */
  setDebugDraw(draw) {
    this._live();
    if (draw !== null && typeof draw !== 'object') throw new TypeError('a debug draw is an object with drawing methods, or null');
    this._debugDraw = draw;
  }

  /** Draws the world through the debug draw; flags (DrawFlags bits) default to its flags, else shapes and joints. */
  drawDebugData(flags) {
    const native = this._live();
    if (!this._debugDraw) return;
    const f = flags ?? this._debugDraw.flags ?? (DrawFlags.shape | DrawFlags.joint);
    int(f, 'draw flags', 0, 31);
    this._drawing = true;
    try {
      this._guard(() => native.draw(f));
    } finally {
      this._drawing = false;
    }
  }

  /**
   * The world as a JSON world document: floats as exact hexadecimal bit patterns, or decimal
   * numbers with {decimal: true}; {strict: true} leaves out the body-type comments the
   * native writer adds, which JSON.parse refuses (every Pendra reader takes both).
   */
  saveJSON(options = {}) {
    const native = this._live();
    const o = checkDefinition(options, 'options', { decimal: bool, strict: bool });
    return native.save(o.decimal === true, o.strict === true);
  }

  /** The world's document as a parsed object (JSON.stringify(world) writes it). */
  toJSON() {
    return JSON.parse(this.saveJSON({ strict: true }));
  }

  /**
   * The whole state of the world as bytes (bodies, fixtures, joints, contacts with their
   * impulses, the broad-phase): restored into this or another world, it continues bit for bit,
   * on every build. User data, listeners and the debug draw are not in it.
   */
  saveSnapshot() {
    const native = this._unlocked('saveSnapshot');
    const bytes = native.saveSnapshot();
    if (bytes === null) throw new Error('saveSnapshot: the engine refused (the world is locked)');
    return bytes;
  }

  /**
   * Replaces the world's whole state with a snapshot's (a Uint8Array or ArrayBuffer). Bodies,
   * fixtures and joints that existed when the snapshot was saved and still exist stay the same
   * objects, with their handles and user data (they are matched by creation stamp); the handles
   * of the others are retired. A bad snapshot is refused and the world left as it was.
   */
  restoreSnapshot(bytes) {
    const native = this._unlocked('restoreSnapshot');
    if (!(bytes instanceof Uint8Array) && !(bytes instanceof ArrayBuffer)) {
      throw new TypeError(`restoreSnapshot takes the Uint8Array saveSnapshot gave, not ${describe(bytes)}`);
    }
    const data = bytes instanceof ArrayBuffer ? new Uint8Array(bytes) : bytes;
    this._epoch++;
    const problem = native.restoreSnapshot(data);
    if (problem) throw new Error(`restoreSnapshot: ${problem}`);
    // Retire the handles of objects the restore freed.
    const bodies = new Set(native.bodies());
    const joints = new Set(native.joints());
    const fixtures = new Set();
    for (const b of bodies) for (const f of core.bodyFixtures(b)) fixtures.add(f);
    for (const [map, live] of [[this._bodies, bodies], [this._joints, joints], [this._fixtures, fixtures]]) {
      for (const address of [...map.keys()]) if (!live.has(address)) this._forget(map, address);
    }
  }

  /** Every body's position x and y, angle, velocity x and y and angular velocity, body-list order. */
  getBodyStates() {
    const native = this._live();
    const count = this.getBodyCount();
    const address = native.bodyStates();
    return new Float32Array(core.HEAPF32.buffer, address, 6 * count).slice();
  }

  /** The 64-bit FNV-1a hash pendra-run prints as its checksum, as 16 hexadecimal digits. */
  checksum() {
    const bytes = new Uint8Array(this.getBodyStates().buffer);
    // The hash in two 32-bit halves: times the prime 2^40 + 0x1b3 is times 0x1b3 plus the
    // low half moved up by 40 bits, every partial product exact in a double.
    let lo = 0x84222325;
    let hi = 0xcbf29ce4;
    for (let i = 0; i < bytes.length; i++) {
      lo = (lo ^ bytes[i]) >>> 0;
      const low = lo * 0x1b3;
      hi = (hi * 0x1b3 + Math.floor(low / 4294967296) + (lo << 8)) >>> 0;
      lo = low >>> 0;
    }
    return hi.toString(16).padStart(8, '0') + lo.toString(16).padStart(8, '0');
  }
}

// ---------------------------------------------------------------------------------------------
// A ready renderer: the debug drawing on a 2D canvas, y up, metres scaled to pixels.

/** Draws a world on a CanvasRenderingContext2D: world.setDebugDraw(new CanvasDebugDraw(ctx)). */
export class CanvasDebugDraw {
  constructor(context, options = {}) {
    if (!context || typeof context.beginPath !== 'function') throw new TypeError('CanvasDebugDraw needs a 2D canvas context');
    const o = checkDefinition(options, 'options', { scale: (v, n) => positive(v, n), center: (v, n) => vec(v, n), flags: (v, n) => int(v, n, 0, 31), lineWidth: (v, n) => positive(v, n) });
    this.context = context;
    /** Pixels per metre. */
    this.scale = o.scale ?? 20;
    /** The world point at the canvas centre. */
    this.center = o.center ?? { x: 0, y: 10 };
    this.flags = o.flags ?? (DrawFlags.shape | DrawFlags.joint);
    this.lineWidth = o.lineWidth ?? 1;
  }
  /** Canvas pixel of a world point. */
  toCanvas(p) {
    const c = this.context.canvas;
    return { x: c.width / 2 + (p.x - this.center.x) * this.scale, y: c.height / 2 - (p.y - this.center.y) * this.scale };
  }
  /** World point of a canvas pixel (for mouse input). */
  toWorld(x, y) {
    const c = this.context.canvas;
    return { x: this.center.x + (x - c.width / 2) / this.scale, y: this.center.y - (y - c.height / 2) / this.scale };
  }
  /** Clears the canvas; call before world.drawDebugData(). */
  clear() {
    const c = this.context.canvas;
    this.context.clearRect(0, 0, c.width, c.height);
  }
  _style(color, alpha) {
    const to = (v) => Math.round(Math.min(1, Math.max(0, v)) * 255);
    return `rgba(${to(color.r)},${to(color.g)},${to(color.b)},${alpha})`;
  }
  _path(vertices) {
    const ctx = this.context;
    ctx.beginPath();
    vertices.forEach((v, i) => {
      const p = this.toCanvas(v);
      if (i === 0) ctx.moveTo(p.x, p.y); else ctx.lineTo(p.x, p.y);
    });
    ctx.closePath();
  }
  drawPolygon(vertices, color) {
    this._path(vertices);
    this.context.lineWidth = this.lineWidth;
    this.context.strokeStyle = this._style(color, 1);
    this.context.stroke();
  }
  drawSolidPolygon(vertices, color) {
    this._path(vertices);
    this.context.fillStyle = this._style({ r: color.r * 0.5, g: color.g * 0.5, b: color.b * 0.5 }, 0.5);
    this.context.fill();
    this.drawPolygon(vertices, color);
  }
  drawCircle(center, radius, color) {
    const ctx = this.context;
    const p = this.toCanvas(center);
    ctx.beginPath();
    ctx.arc(p.x, p.y, radius * this.scale, 0, 2 * Math.PI);
    ctx.lineWidth = this.lineWidth;
    ctx.strokeStyle = this._style(color, 1);
    ctx.stroke();
  }
  drawSolidCircle(center, radius, axis, color) {
    const ctx = this.context;
    const p = this.toCanvas(center);
    ctx.beginPath();
    ctx.arc(p.x, p.y, radius * this.scale, 0, 2 * Math.PI);
    ctx.fillStyle = this._style({ r: color.r * 0.5, g: color.g * 0.5, b: color.b * 0.5 }, 0.5);
    ctx.fill();
    this.drawCircle(center, radius, color);
    this.drawSegment(center, { x: center.x + radius * axis.x, y: center.y + radius * axis.y }, color);
  }
  drawSegment(p1, p2, color) {
    const ctx = this.context;
    const a = this.toCanvas(p1);
    const b = this.toCanvas(p2);
    ctx.beginPath();
    ctx.moveTo(a.x, a.y);
    ctx.lineTo(b.x, b.y);
    ctx.lineWidth = this.lineWidth;
    ctx.strokeStyle = this._style(color, 1);
    ctx.stroke();
  }
  drawTransform(xf) {
    const axis = 0.4;
    this.drawSegment(xf.p, { x: xf.p.x + axis * xf.q.c, y: xf.p.y + axis * xf.q.s }, { r: 1, g: 0, b: 0 });
    this.drawSegment(xf.p, { x: xf.p.x - axis * xf.q.s, y: xf.p.y + axis * xf.q.c }, { r: 0, g: 1, b: 0 });
  }
}

// ---------------------------------------------------------------------------------------------
// Queries on bare shapes, as the engine's collision functions make them.

/** A transform {position, angle}; absent parts are zero. */
function checkTransform(transform, name) {
  if (transform === undefined) return { x: 0, y: 0, angle: 0 };
  const t = checkDefinition(transform, name, { position: (v, n) => vec(v, n), angle: (v, n) => num(v, n) });
  return { x: t.position?.x ?? 0, y: t.position?.y ?? 0, angle: t.angle ?? 0 };
}

/** The checked shape and the checked index of one of its children. */
function shapeChild(shape, name, index = 0) {
  const s = checkShape(shape, name);
  const children = s.kind === 3 ? (s.loop ? s.vertices.length : s.vertices.length - 1) : 1;
  int(index, `${name} child index`, 0, children - 1);
  return s;
}

const SWEEP = {
  localCenter: (v, n) => vec(v, n), c0: (v, n) => vec(v, n), c: (v, n) => vec(v, n),
  a0: (v, n) => num(v, n), a: (v, n) => num(v, n),
  alpha0: (v, n) => { num(v, n); if (v < 0 || v >= 1) throw new RangeError(`${n} must be in [0, 1)`); return v; },
};

function checkSweep(sweep, name) {
  const s = checkDefinition(sweep, name, SWEEP);
  if (!s.c0 || !s.c) throw new TypeError(`${name} needs c0 and c (the centre at the start and the end)`);
  return s;
}

const TOI_STATES = [null, 'failed', 'overlapped', 'touching', 'separated'];

export const Collision = Object.freeze({
  /** Whether two shape children, skin included, overlap or touch under their transforms. */
  testOverlap(shapeA, transformA, shapeB, transformB, childA = 0, childB = 0) {
    requireCore();
    const a = shapeChild(shapeA, 'shapeA', childA);
    const b = shapeChild(shapeB, 'shapeB', childB);
    const ta = checkTransform(transformA, 'transformA');
    const tb = checkTransform(transformB, 'transformB');
    const result = core.testOverlap(a, childA, ta.x, ta.y, ta.angle, b, childB, tb.x, tb.y, tb.angle);
    if (!result && out()[0] !== 0) throw refusal('testOverlap');
    return result;
  },
  /** The closest points of two shape children: {pointA, pointB, distance, iterations}. */
  distance(shapeA, transformA, shapeB, transformB, options = {}) {
    requireCore();
    const o = checkDefinition(options, 'options', { childA: (v, n) => int(v, n, 0, 2 ** 31 - 1), childB: (v, n) => int(v, n, 0, 2 ** 31 - 1), useRadii: bool });
    const a = shapeChild(shapeA, 'shapeA', o.childA ?? 0);
    const b = shapeChild(shapeB, 'shapeB', o.childB ?? 0);
    const ta = checkTransform(transformA, 'transformA');
    const tb = checkTransform(transformB, 'transformB');
    if (!core.distance(a, o.childA ?? 0, ta.x, ta.y, ta.angle, b, o.childB ?? 0, tb.x, tb.y, tb.angle, o.useRadii ?? true)) throw refusal('distance');
    const s = out();
    return { pointA: { x: s[0], y: s[1] }, pointB: { x: s[2], y: s[3] }, distance: s[4], iterations: s[5] };
  },
  /** When two children moving along sweeps first touch: {state, t}, state one of failed, overlapped, touching, separated. */
  timeOfImpact(shapeA, sweepA, shapeB, sweepB, tMax = 1, options = {}) {
    requireCore();
    const o = checkDefinition(options, 'options', { childA: (v, n) => int(v, n, 0, 2 ** 31 - 1), childB: (v, n) => int(v, n, 0, 2 ** 31 - 1) });
    const a = shapeChild(shapeA, 'shapeA', o.childA ?? 0);
    const b = shapeChild(shapeB, 'shapeB', o.childB ?? 0);
    num(tMax, 'tMax');
    if (tMax < 0 || tMax > 1) throw new RangeError(`tMax must be in [0, 1], not ${tMax}`);
    if (!core.timeOfImpact(a, o.childA ?? 0, checkSweep(sweepA, 'sweepA'), b, o.childB ?? 0, checkSweep(sweepB, 'sweepB'), tMax)) throw refusal('timeOfImpact');
    const s = out();
    return { state: TOI_STATES[s[0]], t: s[1] };
  },
  /** The contact manifold of two polygons (or boxes): {pointCount, normal, points}, world coordinates. */
  collidePolygons(polygonA, transformA, polygonB, transformB) {
    requireCore();
    const a = checkShape(polygonA, 'polygonA');
    const b = checkShape(polygonB, 'polygonB');
    for (const [s, n] of [[a, 'polygonA'], [b, 'polygonB']]) {
      if (s.kind !== 2 && s.kind !== 4) throw new TypeError(`${n} must be a polygon or a box`);
    }
    const ta = checkTransform(transformA, 'transformA');
    const tb = checkTransform(transformB, 'transformB');
    if (!core.collidePolygons(a, ta.x, ta.y, ta.angle, b, tb.x, tb.y, tb.angle)) throw refusal('collidePolygons');
    const s = out();
    const count = s[0];
    const points = [];
    for (let i = 0; i < count; i++) points.push({ x: s[3 + 2 * i], y: s[4 + 2 * i] });
    return { pointCount: count, normal: { x: s[1], y: s[2] }, points };
  },
  /** The box of one child of the shape under the transform. */
  computeAABB(shape, transform, childIndex = 0) {
    requireCore();
    const s = shapeChild(shape, 'shape', childIndex);
    const t = checkTransform(transform, 'transform');
    if (!core.shapeAABB(s, childIndex, t.x, t.y, t.angle)) throw refusal('computeAABB');
    const o = out();
    return { lowerBound: { x: o[0], y: o[1] }, upperBound: { x: o[2], y: o[3] } };
  },
  /** Mass, centre and inertia about the shape's origin at a density (kg/m²). */
  computeMass(shape, density) {
    requireCore();
    const s = checkShape(shape, 'shape');
    nonNegative(density, 'density');
    if (!core.shapeMass(s, density)) throw refusal('computeMass');
    const o = out();
    return { mass: o[0], center: { x: o[1], y: o[2] }, I: o[3] };
  },
  /** Whether a world point lies inside the shape under the transform (never, for edges and chains). */
  testPoint(shape, transform, point) {
    requireCore();
    const s = checkShape(shape, 'shape');
    const t = checkTransform(transform, 'transform');
    const p = vec(point, 'point');
    const inside = core.shapeTestPoint(s, t.x, t.y, t.angle, p.x, p.y);
    if (inside < 0) throw refusal('testPoint');
    return inside === 1;
  },
});

// ---------------------------------------------------------------------------------------------
// The broad-phase's tree on its own: boxes by id, grown by the fat margin, queried and cast.

function checkBox(aabb, name) {
  plainObject(aabb, name);
  const lower = vec(aabb.lowerBound, `${name}.lowerBound`);
  const upper = vec(aabb.upperBound, `${name}.upperBound`);
  if (lower.x > upper.x || lower.y > upper.y) throw new RangeError(`${name}: lowerBound must not be above upperBound`);
  return { lower, upper };
}

/** A bounding-volume tree of boxes (the engine's broad-phase structure), for your own queries. */
export class DynamicTree {
  constructor() {
    this._native = new (requireCore().DynamicTree)();
    this._proxies = new Map();
    this._walking = false;
    this._pendingError = null;
    if (finalizer) finalizer.register(this, this._native, this);
  }
  _live(what) {
    if (!this._native) throw new Error('DynamicTree was destroyed; its handle can no longer be used');
    if (what && this._walking) throw new Error(`${what}: the tree is being queried (called from a query or ray-cast callback)`);
    return this._native;
  }
  _proxy(id) {
    if (!this._proxies.has(id)) throw new Error(`no proxy ${describe(id)} in this tree (destroyed, or never made)`);
    return id;
  }
  _walk(fn) {
    this._walking = true;
    this._pendingError = null;
    try {
      fn();
    } finally {
      this._walking = false;
    }
    const error = this._pendingError;
    this._pendingError = null;
    if (error !== null) throw error;
  }
  _run(fn, fallback) {
    try {
      return fn();
    } catch (error) {
      if (this._pendingError === null) this._pendingError = error;
      return fallback;
    }
  }
  /** A new proxy for the box (grown by the fat margin); returns its id. */
  createProxy(aabb, userData) {
    const native = this._live('createProxy');
    const { lower, upper } = checkBox(aabb, 'aabb');
    const id = native.createProxy(lower.x, lower.y, upper.x, upper.y);
    this._proxies.set(id, userData);
    return id;
  }
  destroyProxy(id) {
    this._live('destroyProxy').destroyProxy(this._proxy(id));
    this._proxies.delete(id);
  }
  /** Moves a proxy to a new box, predicted along displacement; true when it was re-inserted. */
  moveProxy(id, aabb, displacement = { x: 0, y: 0 }) {
    const native = this._live('moveProxy');
    this._proxy(id);
    const { lower, upper } = checkBox(aabb, 'aabb');
    const d = vec(displacement, 'displacement');
    return native.moveProxy(id, lower.x, lower.y, upper.x, upper.y, d.x, d.y);
  }
  getUserData(id) { this._live(); return this._proxies.get(this._proxy(id)); }
  getFatAABB(id) {
    this._live().proxyBox(this._proxy(id));
    const s = out();
    return { lowerBound: { x: s[0], y: s[1] }, upperBound: { x: s[2], y: s[3] } };
  }
  /** Calls callback(id) for each proxy whose fat box overlaps the box; false stops. */
  query(aabb, callback) {
    const native = this._live();
    const { lower, upper } = checkBox(aabb, 'aabb');
    if (typeof callback !== 'function') throw new TypeError('query needs a callback function');
    const target = { queryReport: (id) => this._run(() => callback(id) !== false, false) };
    this._walk(() => native.query(lower.x, lower.y, upper.x, upper.y, target));
  }
  /** Calls callback({p1, p2, maxFraction}, id) for each proxy the ray may hit; its number clips the ray (0 stops, negative ignores). */
  rayCast(input, callback) {
    const native = this._live();
    const i = checkDefinition(input, 'ray', { p1: (v, n) => vec(v, n), p2: (v, n) => vec(v, n), maxFraction: (v, n) => nonNegative(v, n) });
    if (!i.p1 || !i.p2) throw new TypeError('ray needs p1 and p2');
    if (typeof callback !== 'function') throw new TypeError('rayCast needs a callback function');
    if (i.p1.x === i.p2.x && i.p1.y === i.p2.y) return;
    const target = {
      rayReport: (id) => this._run(() => {
        const s = out();
        const r = callback({ p1: { x: s[0], y: s[1] }, p2: { x: s[2], y: s[3] }, maxFraction: s[4] }, id);
        if (typeof r !== 'number' || Number.isNaN(r)) throw new TypeError('a ray-cast callback must return a number');
        return r;
      }, 0),
    };
    this._walk(() => native.rayCast(i.p1.x, i.p1.y, i.p2.x, i.p2.y, i.maxFraction ?? 1, target));
  }
  getHeight() { return this._live().height(); }
  getMaxBalance() { return this._live().maxBalance(); }
  getAreaRatio() { return this._live().areaRatio(); }
  getNodeCount() { return this._live().nodeCount(); }
  /** Checks the tree's invariants. */
  validate() { return this._live().validate(); }
  /** Rebuilds the tree bottom-up (cubic in the proxies: for small trees). */
  rebuildBottomUp() { this._live('rebuildBottomUp').rebuild(); }
  destroy() {
    if (!this._native) return;
    this._live('destroy');
    if (finalizer) finalizer.unregister(this);
    this._native.delete();
    this._native = null;
    this._proxies.clear();
  }
}

/** What the module's allocator holds: the heap's size and the bytes in live allocations. */
export function heapStats() {
  const c = requireCore();
  return { heapSize: c.HEAPU8.length, inUse: c.heapInUse() };
}

const api = {
  version, init, World, Body, Fixture, Contact, Joint, RevoluteJoint, PrismaticJoint, DistanceJoint,
  PulleyJoint, MouseJoint, GearJoint, WheelJoint, WeldJoint, FrictionJoint, RopeJoint, Shapes, Collision, DynamicTree,
  BodyType, JointType, DrawFlags, CanvasDebugDraw, heapStats,
};

export default api;

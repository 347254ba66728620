// Types of the pendra package. Units: metres, kilograms, seconds, radians.

/** A vector: an object with x and y; the API also takes [x, y] arrays. */
export interface Vec2 {
  x: number;
  y: number;
}
export type Vec2Like = Vec2 | readonly [number, number];

/** A rotation by its cosine c and sine s. */
export interface Rotation {
  c: number;
  s: number;
}
export interface Transform {
  p: Vec2;
  q: Rotation;
}
export interface Color {
  r: number;
  g: number;
  b: number;
}
export interface AABB {
  lowerBound: Vec2Like;
  upperBound: Vec2Like;
}
export interface MassData {
  /** kg */
  mass: number;
  /** Centre of mass in body coordinates. */
  center: Vec2;
  /** Rotational inertia about the body origin (kg·m²). */
  I: number;
}

export type BodyTypeName = 'static' | 'kinematic' | 'dynamic';
export type ShapeTypeName = 'circle' | 'edge' | 'polygon' | 'chain';
export type JointTypeName =
  | 'revolute' | 'prismatic' | 'distance' | 'pulley' | 'mouse'
  | 'gear' | 'wheel' | 'weld' | 'friction' | 'rope';
export type LimitState = 'inactive' | 'atLower' | 'atUpper' | 'equal';

export declare const version: string;
/** Loads the WebAssembly module (once); await it before anything else. Rejects where WebAssembly exception handling or SIMD is missing. */
export declare function init(): Promise<PendraModule>;
/** The module allocator's heap size and the bytes held by live allocations. */
export declare function heapStats(): { heapSize: number; inUse: number };

export declare const BodyType: Readonly<{ static: 'static'; kinematic: 'kinematic'; dynamic: 'dynamic' }>;
export declare const JointType: Readonly<{ [K in JointTypeName]: K }>;
/** What drawDebugData draws. */
export declare const DrawFlags: Readonly<{ shape: 1; joint: 2; aabb: 4; pair: 8; centerOfMass: 16 }>;

// Shapes, in body coordinates.
export interface CircleShape { type: 'circle'; radius: number; center?: Vec2Like }
/** A box of half-widths hx, hy, centred on center and turned by angle; stored as a polygon. */
export interface BoxShape { type: 'box'; hx: number; hy: number; center?: Vec2Like; angle?: number }
/** A convex polygon of 3 to 8 points (their hull is taken). */
export interface PolygonShape { type: 'polygon'; vertices: Vec2Like[] }
/** A segment; vertex0 and vertex3 are the neighbours that smooth collisions across joins. */
export interface EdgeShape { type: 'edge'; vertex1: Vec2Like; vertex2: Vec2Like; vertex0?: Vec2Like; vertex3?: Vec2Like }
/** A polyline of at least 2 points, or a closed loop of at least 3 (loop: true). */
export interface ChainShape { type: 'chain'; vertices: Vec2Like[]; loop?: boolean; prevVertex?: Vec2Like; nextVertex?: Vec2Like }
export type ShapeDef = CircleShape | BoxShape | PolygonShape | EdgeShape | ChainShape;

/** A fixture's shape as getShape returns it (a box comes back as its polygon). */
export type ShapeInfo =
  | { type: 'circle'; radius: number; center: Vec2 }
  | { type: 'edge'; radius: number; vertex1: Vec2; vertex2: Vec2; vertex0?: Vec2; vertex3?: Vec2 }
  | { type: 'polygon'; radius: number; vertices: Vec2[]; centroid: Vec2 }
  | { type: 'chain'; radius: number; vertices: Vec2[]; loop: boolean; prevVertex?: Vec2; nextVertex?: Vec2 };

export declare const Shapes: {
  circle(radius: number, center?: Vec2Like): CircleShape;
  box(hx: number, hy: number, center?: Vec2Like, angle?: number): BoxShape;
  polygon(vertices: Vec2Like[]): PolygonShape;
  edge(vertex1: Vec2Like, vertex2: Vec2Like): EdgeShape;
  chain(vertices: Vec2Like[]): ChainShape;
  loop(vertices: Vec2Like[]): ChainShape;
};

export interface Filter {
  /** The categories this fixture is in (16 bits). */
  categoryBits: number;
  /** The categories it collides with. */
  maskBits: number;
  /** A shared non-zero group: positive always collides, negative never. */
  groupIndex: number;
}

export interface BodyDef {
  type?: BodyTypeName;
  position?: Vec2Like;
  angle?: number;
  linearVelocity?: Vec2Like;
  angularVelocity?: number;
  linearDamping?: number;
  angularDamping?: number;
  allowSleep?: boolean;
  awake?: boolean;
  fixedRotation?: boolean;
  bullet?: boolean;
  active?: boolean;
  gravityScale?: number;
  userData?: unknown;
}

export interface FixtureDef {
  shape: ShapeDef;
  /** Coulomb friction (default 0.2). */
  friction?: number;
  /** 0 (none, the default) to 1 (elastic). */
  restitution?: number;
  /** kg/m² (default 0). */
  density?: number;
  isSensor?: boolean;
  filter?: Partial<Filter>;
  userData?: unknown;
}

declare abstract class Handle {
  /** Any JavaScript value; the engine never reads it. */
  userData: unknown;
  /** True once destroyed (by itself, with its body or with its world); the other methods then throw. */
  isDestroyed(): boolean;
  getWorld(): World;
}

export declare class Body extends Handle {
  private constructor();
  createFixture(def: FixtureDef): Fixture;
  createFixture(shape: ShapeDef, density?: number): Fixture;
  destroyFixture(fixture: Fixture): void;
  destroy(): void;
  getType(): BodyTypeName;
  setType(type: BodyTypeName): void;
  getPosition(): Vec2;
  getAngle(): number;
  getTransform(): Transform;
  setTransform(position: Vec2Like, angle: number): void;
  getWorldCenter(): Vec2;
  getLocalCenter(): Vec2;
  getLinearVelocity(): Vec2;
  setLinearVelocity(velocity: Vec2Like): void;
  getAngularVelocity(): number;
  setAngularVelocity(omega: number): void;
  applyForce(force: Vec2Like, point: Vec2Like): void;
  applyForceToCenter(force: Vec2Like): void;
  applyTorque(torque: number): void;
  applyLinearImpulse(impulse: Vec2Like, point: Vec2Like): void;
  applyAngularImpulse(impulse: number): void;
  getMass(): number;
  getInertia(): number;
  getMassData(): MassData;
  setMassData(data: { mass: number; center?: Vec2Like; I: number }): void;
  resetMassData(): void;
  getWorldPoint(localPoint: Vec2Like): Vec2;
  getWorldVector(localVector: Vec2Like): Vec2;
  getLocalPoint(worldPoint: Vec2Like): Vec2;
  getLocalVector(worldVector: Vec2Like): Vec2;
  getLinearVelocityFromWorldPoint(worldPoint: Vec2Like): Vec2;
  getLinearVelocityFromLocalPoint(localPoint: Vec2Like): Vec2;
  getLinearDamping(): number;
  setLinearDamping(damping: number): void;
  getAngularDamping(): number;
  setAngularDamping(damping: number): void;
  getGravityScale(): number;
  setGravityScale(scale: number): void;
  isBullet(): boolean;
  setBullet(flag: boolean): void;
  isSleepingAllowed(): boolean;
  setSleepingAllowed(flag: boolean): void;
  isAwake(): boolean;
  setAwake(flag: boolean): void;
  isActive(): boolean;
  setActive(flag: boolean): void;
  isFixedRotation(): boolean;
  setFixedRotation(flag: boolean): void;
  /** Newest first. */
  getFixtureList(): Fixture[];
  getJointList(): Joint[];
  getContactList(): Contact[];
}

export declare class Fixture extends Handle {
  private constructor();
  getType(): ShapeTypeName;
  getShape(): ShapeInfo;
  getBody(): Body;
  getChildCount(): number;
  isSensor(): boolean;
  setSensor(flag: boolean): void;
  getFilterData(): Filter;
  setFilterData(filter: Partial<Filter>): void;
  refilter(): void;
  getDensity(): number;
  setDensity(density: number): void;
  getFriction(): number;
  setFriction(friction: number): void;
  getRestitution(): number;
  setRestitution(restitution: number): void;
  testPoint(point: Vec2Like): boolean;
  rayCast(input: { p1: Vec2Like; p2: Vec2Like; maxFraction?: number }, childIndex?: number): { normal: Vec2; fraction: number } | null;
  getMassData(): MassData;
  getAABB(childIndex?: number): { lowerBound: Vec2; upperBound: Vec2 };
  destroy(): void;
}

/** Valid only inside the callback that received it, or (from getContactList) until the world steps or changes. */
export declare class Contact {
  private constructor();
  getFixtureA(): Fixture;
  getFixtureB(): Fixture;
  getChildIndexA(): number;
  getChildIndexB(): number;
  isTouching(): boolean;
  isEnabled(): boolean;
  setEnabled(flag: boolean): void;
  getFriction(): number;
  setFriction(friction: number): void;
  resetFriction(): void;
  getRestitution(): number;
  setRestitution(restitution: number): void;
  resetRestitution(): void;
  getTangentSpeed(): number;
  setTangentSpeed(speed: number): void;
  flagForFiltering(): void;
  getWorldManifold(): { normal: Vec2; points: Vec2[] };
  getManifold(): { pointCount: number; normalImpulses: number[]; tangentImpulses: number[] };
}

export interface ContactImpulse {
  count: number;
  normalImpulses: number[];
  tangentImpulses: number[];
}

export interface ContactListener {
  beginContact?(contact: Contact): void;
  endContact?(contact: Contact): void;
  /** Before a touching contact is solved; may disable it or change its friction and restitution. */
  preSolve?(contact: Contact, oldManifold: { pointCount: number }): void;
  postSolve?(contact: Contact, impulse: ContactImpulse): void;
}

export type ContactFilterFunction = (fixtureA: Fixture, fixtureB: Fixture) => boolean;
export interface ContactFilter {
  shouldCollide(fixtureA: Fixture, fixtureB: Fixture): boolean;
}

export interface DestructionListener {
  sayGoodbyeJoint?(joint: Joint): void;
  sayGoodbyeFixture?(fixture: Fixture): void;
}

export interface DebugDraw {
  /** DrawFlags bits; drawDebugData's argument overrides them. */
  flags?: number;
  drawPolygon?(vertices: Vec2[], color: Color): void;
  drawSolidPolygon?(vertices: Vec2[], color: Color): void;
  drawCircle?(center: Vec2, radius: number, color: Color): void;
  drawSolidCircle?(center: Vec2, radius: number, axis: Vec2, color: Color): void;
  drawSegment?(p1: Vec2, p2: Vec2, color: Color): void;
  drawTransform?(xf: Transform): void;
}

export interface Profile {
  step: number;
  collide: number;
  solve: number;
  solveInit: number;
  solveVelocity: number;
  solvePosition: number;
  solveTOI: number;
  broadphase: number;
}

export type RayCastCallback = (fixture: Fixture, point: Vec2, normal: Vec2, fraction: number) => number;

interface JointDefBase {
  bodyA: Body;
  bodyB: Body;
  collideConnected?: boolean;
  userData?: unknown;
}
interface Anchors {
  localAnchorA?: Vec2Like;
  localAnchorB?: Vec2Like;
}
/** anchor: a world point that places the joint (both local anchors and the reference angle). */
export interface RevoluteJointDef extends JointDefBase, Anchors {
  type: 'revolute'; anchor?: Vec2Like; referenceAngle?: number; enableLimit?: boolean; lowerAngle?: number;
  upperAngle?: number; enableMotor?: boolean; motorSpeed?: number; maxMotorTorque?: number;
}
export interface PrismaticJointDef extends JointDefBase, Anchors {
  type: 'prismatic'; anchor?: Vec2Like; axis?: Vec2Like; localAxisA?: Vec2Like; referenceAngle?: number;
  enableLimit?: boolean; lowerTranslation?: number; upperTranslation?: number; enableMotor?: boolean;
  maxMotorForce?: number; motorSpeed?: number;
}
export interface DistanceJointDef extends JointDefBase, Anchors {
  type: 'distance'; anchorA?: Vec2Like; anchorB?: Vec2Like; length?: number; frequencyHz?: number; dampingRatio?: number;
}
export interface PulleyJointDef extends JointDefBase, Anchors {
  type: 'pulley'; groundAnchorA: Vec2Like; groundAnchorB: Vec2Like; anchorA?: Vec2Like; anchorB?: Vec2Like;
  lengthA?: number; lengthB?: number; ratio?: number;
}
export interface MouseJointDef extends JointDefBase {
  type: 'mouse'; target?: Vec2Like; maxForce?: number; frequencyHz?: number; dampingRatio?: number;
}
/** Couples two revolute or prismatic joints; the bodies default to each joint's body B. */
export interface GearJointDef extends Partial<JointDefBase> {
  type: 'gear'; joint1: RevoluteJoint | PrismaticJoint; joint2: RevoluteJoint | PrismaticJoint; ratio?: number;
}
export interface WheelJointDef extends JointDefBase, Anchors {
  type: 'wheel'; anchor?: Vec2Like; axis?: Vec2Like; localAxisA?: Vec2Like; enableMotor?: boolean;
  maxMotorTorque?: number; motorSpeed?: number; frequencyHz?: number; dampingRatio?: number;
}
export interface WeldJointDef extends JointDefBase, Anchors {
  type: 'weld'; anchor?: Vec2Like; referenceAngle?: number; frequencyHz?: number; dampingRatio?: number;
}
export interface FrictionJointDef extends JointDefBase, Anchors {
  type: 'friction'; anchor?: Vec2Like; maxForce?: number; maxTorque?: number;
}
export interface RopeJointDef extends JointDefBase, Anchors {
  type: 'rope'; maxLength?: number;
}
export type JointDef =
  | RevoluteJointDef | PrismaticJointDef | DistanceJointDef | PulleyJointDef | MouseJointDef
  | GearJointDef | WheelJointDef | WeldJointDef | FrictionJointDef | RopeJointDef;

interface JointByType {
  revolute: RevoluteJoint; prismatic: PrismaticJoint; distance: DistanceJoint; pulley: PulleyJoint;
  mouse: MouseJoint; gear: GearJoint; wheel: WheelJoint; weld: WeldJoint; friction: FrictionJoint; rope: RopeJoint;
}

export declare class Joint extends Handle {
  protected constructor();
  getType(): JointTypeName;
  getBodyA(): Body;
  getBodyB(): Body;
  getAnchorA(): Vec2;
  getAnchorB(): Vec2;
  getLocalAnchorA(): Vec2;
  getLocalAnchorB(): Vec2;
  getReactionForce(inverseDt: number): Vec2;
  getReactionTorque(inverseDt: number): number;
  getCollideConnected(): boolean;
  isActive(): boolean;
  destroy(): void;
}
export declare class RevoluteJoint extends Joint {
  getReferenceAngle(): number; getJointAngle(): number; getJointSpeed(): number;
  isLimitEnabled(): boolean; enableLimit(flag: boolean): void; getLowerLimit(): number; getUpperLimit(): number;
  setLimits(lower: number, upper: number): void; getLimitState(): LimitState;
  isMotorEnabled(): boolean; enableMotor(flag: boolean): void; getMotorSpeed(): number; setMotorSpeed(speed: number): void;
  getMaxMotorTorque(): number; setMaxMotorTorque(torque: number): void; getMotorTorque(inverseDt: number): number;
}
export declare class PrismaticJoint extends Joint {
  getLocalAxisA(): Vec2; getReferenceAngle(): number; getJointTranslation(): number; getJointSpeed(): number;
  isLimitEnabled(): boolean; enableLimit(flag: boolean): void; getLowerLimit(): number; getUpperLimit(): number;
  setLimits(lower: number, upper: number): void; getLimitState(): LimitState;
  isMotorEnabled(): boolean; enableMotor(flag: boolean): void; getMotorSpeed(): number; setMotorSpeed(speed: number): void;
  getMaxMotorForce(): number; setMaxMotorForce(force: number): void; getMotorForce(inverseDt: number): number;
}
export declare class DistanceJoint extends Joint {
  getLength(): number; setLength(length: number): void; getFrequency(): number; setFrequency(hz: number): void;
  getDampingRatio(): number; setDampingRatio(ratio: number): void;
}
export declare class PulleyJoint extends Joint {
  getGroundAnchorA(): Vec2; getGroundAnchorB(): Vec2; getLengthA(): number; getLengthB(): number;
  getReferenceLengthA(): number; getReferenceLengthB(): number; getRatio(): number;
}
export declare class MouseJoint extends Joint {
  getTarget(): Vec2; setTarget(target: Vec2Like): void; getMaxForce(): number; setMaxForce(force: number): void;
  getFrequency(): number; setFrequency(hz: number): void; getDampingRatio(): number; setDampingRatio(ratio: number): void;
}
export declare class GearJoint extends Joint {
  /** null once the coupled joint was destroyed. */
  getJoint1(): RevoluteJoint | PrismaticJoint | null;
  getJoint2(): RevoluteJoint | PrismaticJoint | null;
  getRatio(): number; setRatio(ratio: number): void;
}
export declare class WheelJoint extends Joint {
  getLocalAxisA(): Vec2; getJointTranslation(): number; getJointSpeed(): number;
  isMotorEnabled(): boolean; enableMotor(flag: boolean): void; getMotorSpeed(): number; setMotorSpeed(speed: number): void;
  getMaxMotorTorque(): number; setMaxMotorTorque(torque: number): void; getMotorTorque(inverseDt: number): number;
  getSpringFrequencyHz(): number; setSpringFrequencyHz(hz: number): void;
  getSpringDampingRatio(): number; setSpringDampingRatio(ratio: number): void;
}
export declare class WeldJoint extends Joint {
  getReferenceAngle(): number; getFrequency(): number; setFrequency(hz: number): void;
  getDampingRatio(): number; setDampingRatio(ratio: number): void;
}
export declare class FrictionJoint extends Joint {
  getMaxForce(): number; setMaxForce(force: number): void; getMaxTorque(): number; setMaxTorque(torque: number): void;
}
export declare class RopeJoint extends Joint {
  getMaxLength(): number; getLimitState(): LimitState;
}

export type SolverName = 'sequential-impulse' | 'soft-step';
/** The solver and the soft-step solver's tuning (the sequential-impulse solver reads only solver). */
export interface SolverSettings {
  solver: SolverName;
  /** 1 to 64 */
  subSteps: number;
  contactHertz: number;
  contactDampingRatio: number;
  pushoutSpeed: number;
  jointHertz: number;
  jointDampingRatio: number;
  /** 1 to 64 */
  jointIterations: number;
  /** 0 to 64 */
  relaxIterations: number;
  restitutionThreshold: number;
}

export declare class World {
  /** An empty world; gravity in m/s² (default {x: 0, y: -10}). */
  constructor(gravity?: Vec2Like);
  /** A world from a JSON world document (text, or a parsed object). */
  static fromJSON(document: string | object): World;
  /** The reader's notes about the document fromJSON read (skipped parts, settings). */
  loadNotes: string[];
  /** Frees the world and everything in it; every handle of it throws from now on. */
  destroy(): void;
  isDestroyed(): boolean;
  step(timeStep: number, velocityIterations?: number, positionIterations?: number): void;
  /** count steps looped inside the module; the same results as count step calls. */
  stepMany(timeStep: number, velocityIterations: number, positionIterations: number, count: number): void;
  getGravity(): Vec2;
  setGravity(gravity: Vec2Like): void;
  getAllowSleeping(): boolean;
  setAllowSleeping(flag: boolean): void;
  getWarmStarting(): boolean;
  setWarmStarting(flag: boolean): void;
  getContinuousPhysics(): boolean;
  setContinuousPhysics(flag: boolean): void;
  getSubStepping(): boolean;
  setSubStepping(flag: boolean): void;
  getAutoClearForces(): boolean;
  setAutoClearForces(flag: boolean): void;
  clearForces(): void;
  getBodyCount(): number;
  getJointCount(): number;
  getContactCount(): number;
  getProxyCount(): number;
  getTreeHeight(): number;
  /** Walks the whole broad-phase tree: for statistics, not for every frame. */
  getTreeBalance(): number;
  /** Walks the whole broad-phase tree: for statistics, not for every frame. */
  getTreeQuality(): number;
  getSolverSettings(): SolverSettings;
  /** Changes the members given; the others stay. */
  setSolverSettings(settings: Partial<SolverSettings>): void;
  getSolver(): SolverName;
  setSolver(solver: SolverName): void;
  /** 1 in this package's module, which has no threads. */
  getWorkerCount(): number;
  /** 1 to 256; every count gives the same results. */
  setWorkerCount(count: number): void;
  isLocked(): boolean;
  getProfile(): Profile;
  createBody(def?: BodyDef): Body;
  destroyBody(body: Body): void;
  createJoint<D extends JointDef>(def: D): JointByType[D['type']];
  destroyJoint(joint: Joint): void;
  getBodyList(): Body[];
  getJointList(): Joint[];
  getContactList(): Contact[];
  queryAABB(aabb: AABB, callback: (fixture: Fixture) => boolean | void): void;
  rayCast(point1: Vec2Like, point2: Vec2Like, callback: RayCastCallback): void;
  rayCastClosest(point1: Vec2Like, point2: Vec2Like): { fixture: Fixture; point: Vec2; normal: Vec2; fraction: number } | null;
  queryPoint(point: Vec2Like): Fixture[];
  /** Every position becomes position − newOrigin (bodies, mouse targets, pulley ground anchors); velocities and contacts stay. */
  shiftOrigin(newOrigin: Vec2Like): void;
  setContactListener(listener: ContactListener | null): void;
  setContactFilter(filter: ContactFilter | ContactFilterFunction | null): void;
  setDestructionListener(listener: DestructionListener | null): void;
  setDebugDraw(draw: DebugDraw | null): void;
  drawDebugData(flags?: number): void;
  /** The world as a JSON world document: exact hexadecimal floats, or decimal numbers. */
  saveJSON(options?: { decimal?: boolean; strict?: boolean }): string;
  toJSON(): object;
  /** The whole state as bytes; restored, the world continues bit for bit on every build. */
  saveSnapshot(): Uint8Array;
  /** Replaces the whole state with a snapshot's; handles of objects it freed are retired. */
  restoreSnapshot(bytes: Uint8Array | ArrayBuffer): void;
  /** Position x, y, angle, velocity x, y and angular velocity of every body, body-list order. */
  getBodyStates(): Float32Array;
  /** The checksum pendra-run prints: 16 hexadecimal digits. */
  checksum(): string;
}

/** What CanvasDebugDraw uses of a CanvasRenderingContext2D (a page's context is one). */
export interface Canvas2DContext {
  readonly canvas: { width: number; height: number };
  beginPath(): void;
  closePath(): void;
  moveTo(x: number, y: number): void;
  lineTo(x: number, y: number): void;
  arc(x: number, y: number, radius: number, startAngle: number, endAngle: number): void;
  stroke(): void;
  fill(): void;
  clearRect(x: number, y: number, w: number, h: number): void;
  lineWidth: number;
  strokeStyle: unknown;
  fillStyle: unknown;
}

/** The debug drawing on a 2D canvas, y up. */
export declare class CanvasDebugDraw implements DebugDraw {
  constructor(context: Canvas2DContext, options?: { scale?: number; center?: Vec2Like; flags?: number; lineWidth?: number });
  context: Canvas2DContext;
  /** Pixels per metre. */
  scale: number;
  /** The world point at the canvas centre. */
  center: Vec2;
  flags: number;
  lineWidth: number;
  toCanvas(p: Vec2): Vec2;
  toWorld(x: number, y: number): Vec2;
  clear(): void;
  drawPolygon(vertices: Vec2[], color: Color): void;
  drawSolidPolygon(vertices: Vec2[], color: Color): void;
  drawCircle(center: Vec2, radius: number, color: Color): void;
  drawSolidCircle(center: Vec2, radius: number, axis: Vec2, color: Color): void;
  drawSegment(p1: Vec2, p2: Vec2, color: Color): void;
  drawTransform(xf: Transform): void;
}

/** A placement for the shape queries: absent parts are zero. */
export interface ShapeTransform { position?: Vec2Like; angle?: number }
/** The motion of a centre of mass over a step: from c0, a0 at alpha0 to c, a at 1. */
export interface Sweep { localCenter?: Vec2Like; c0: Vec2Like; c: Vec2Like; a0?: number; a?: number; alpha0?: number }

/** The engine's collision queries on bare shapes. */
export declare const Collision: {
  testOverlap(shapeA: ShapeDef, transformA: ShapeTransform | undefined, shapeB: ShapeDef, transformB: ShapeTransform | undefined, childA?: number, childB?: number): boolean;
  distance(shapeA: ShapeDef, transformA: ShapeTransform | undefined, shapeB: ShapeDef, transformB: ShapeTransform | undefined,
    options?: { childA?: number; childB?: number; useRadii?: boolean }): { pointA: Vec2; pointB: Vec2; distance: number; iterations: number };
  timeOfImpact(shapeA: ShapeDef, sweepA: Sweep, shapeB: ShapeDef, sweepB: Sweep, tMax?: number,
    options?: { childA?: number; childB?: number }): { state: 'failed' | 'overlapped' | 'touching' | 'separated'; t: number };
  collidePolygons(polygonA: PolygonShape | BoxShape, transformA: ShapeTransform | undefined, polygonB: PolygonShape | BoxShape,
    transformB: ShapeTransform | undefined): { pointCount: number; normal: Vec2; points: Vec2[] };
  computeAABB(shape: ShapeDef, transform?: ShapeTransform, childIndex?: number): { lowerBound: Vec2; upperBound: Vec2 };
  computeMass(shape: ShapeDef, density: number): MassData;
  testPoint(shape: ShapeDef, transform: ShapeTransform | undefined, point: Vec2Like): boolean;
};

/** A bounding-volume tree of boxes (the engine's broad-phase structure), for your own queries. */
export declare class DynamicTree<T = unknown> {
  constructor();
  createProxy(aabb: AABB, userData?: T): number;
  destroyProxy(id: number): void;
  moveProxy(id: number, aabb: AABB, displacement?: Vec2Like): boolean;
  getUserData(id: number): T | undefined;
  getFatAABB(id: number): { lowerBound: Vec2; upperBound: Vec2 };
  query(aabb: AABB, callback: (id: number) => boolean | void): void;
  rayCast(input: { p1: Vec2Like; p2: Vec2Like; maxFraction?: number }, callback: (input: { p1: Vec2; p2: Vec2; maxFraction: number }, id: number) => number): void;
  getHeight(): number;
  getMaxBalance(): number;
  getAreaRatio(): number;
  getNodeCount(): number;
  validate(): boolean;
  rebuildBottomUp(): void;
  destroy(): void;
}

export interface PendraModule {
  version: string;
  init: typeof init;
  World: typeof World;
  Body: typeof Body;
  Fixture: typeof Fixture;
  Contact: typeof Contact;
  Joint: typeof Joint;
  RevoluteJoint: typeof RevoluteJoint;
  PrismaticJoint: typeof PrismaticJoint;
  DistanceJoint: typeof DistanceJoint;
  PulleyJoint: typeof PulleyJoint;
  MouseJoint: typeof MouseJoint;
  GearJoint: typeof GearJoint;
  WheelJoint: typeof WheelJoint;
  WeldJoint: typeof WeldJoint;
  FrictionJoint: typeof FrictionJoint;
  RopeJoint: typeof RopeJoint;
  Shapes: typeof Shapes;
  Collision: typeof Collision;
  DynamicTree: typeof DynamicTree;
  BodyType: typeof BodyType;
  JointType: typeof JointType;
  DrawFlags: typeof DrawFlags;
  CanvasDebugDraw: typeof CanvasDebugDraw;
  heapStats: typeof heapStats;
}

declare const pendra: PendraModule;
export default pendra;

// The declarations under the compiler with strict on: the API used as the guide shows it, and
// misuse the types must refuse (each @ts-expect-error fails the build if the line compiles).
import pendra, { init, World, Shapes, DrawFlags, CanvasDebugDraw, Collision } from 'pendra';
import type { Body, ContactListener, DebugDraw, Fixture, JointDef, RevoluteJoint, Vec2 } from 'pendra';

export async function main(): Promise<string> {
  const loaded = await init();
  const world: World = new loaded.World({ x: 0, y: -10 });
  const ground: Body = world.createBody();
  ground.createFixture(Shapes.edge([-10, 0], [10, 0]));
  const box = world.createBody({ type: 'dynamic', position: { x: 0, y: 4 }, userData: { name: 'box' } });
  const fixture: Fixture = box.createFixture({ shape: Shapes.box(0.5, 0.5), density: 1, filter: { groupIndex: -1 } });
  box.createFixture(Shapes.circle(0.25, [0, 0.5]), 2);

  const hinge: RevoluteJoint = world.createJoint({ type: 'revolute', bodyA: ground, bodyB: box, anchor: [0, 4] });
  hinge.setMotorSpeed(1);
  const gear = world.createJoint({ type: 'gear', joint1: hinge, joint2: hinge, ratio: 2 });
  const ratio: number = gear.getRatio();
  const defs: JointDef[] = [
    { type: 'rope', bodyA: ground, bodyB: box, maxLength: 3 },
    { type: 'pulley', bodyA: ground, bodyB: box, groundAnchorA: [0, 9], groundAnchorB: [1, 9] },
  ];

  const listener: ContactListener = {
    preSolve(contact) { contact.setEnabled(contact.getFixtureA() !== fixture); },
    postSolve(_contact, impulse) { void impulse.normalImpulses[0]; },
  };
  world.setContactListener(listener);
  world.setContactFilter((a, b) => a.getBody() !== b.getBody());
  const drawer: DebugDraw = { flags: DrawFlags.shape, drawSegment(p1: Vec2, p2: Vec2) { void (p1.x + p2.y); } };
  world.setDebugDraw(drawer);
  world.drawDebugData();
  world.step(1 / 60, 8, 3);
  const hit = world.rayCastClosest([-5, 4], [5, 4]);
  if (hit) void hit.fixture.getBody().getPosition().x;
  world.queryAABB({ lowerBound: [-1, -1], upperBound: [1, 1] }, (f) => f.isSensor());
  const bytes: Uint8Array = world.saveSnapshot();
  world.restoreSnapshot(bytes.buffer);
  const copy = World.fromJSON(world.saveJSON({ decimal: true }));
  const sum: string = copy.checksum() + pendra.version;
  const gap: number = Collision.distance(Shapes.circle(1), { position: [0, 0] }, Shapes.box(1, 1), undefined).distance;
  const impact = Collision.timeOfImpact(Shapes.circle(1), { c0: [0, 0], c: [5, 0] }, Shapes.box(1, 1), { c0: [3, 0], c: [3, 0] });
  if (impact.state === 'touching') void (impact.t + gap);
  const tree = new loaded.DynamicTree<string>();
  const id: number = tree.createProxy({ lowerBound: [0, 0], upperBound: [1, 1] }, 'first');
  const name: string | undefined = tree.getUserData(id);
  void name;
  tree.destroy();
  // @ts-expect-error polygon manifolds are for polygons and boxes
  Collision.collidePolygons(Shapes.circle(1), undefined, Shapes.box(1, 1), undefined);

  // @ts-expect-error a body type is one of three names
  world.createBody({ type: 'floating' });
  // @ts-expect-error shapes need their dimensions
  box.createFixture({ shape: { type: 'circle' } });
  // @ts-expect-error a revolute joint has no length
  hinge.getLength();
  // @ts-expect-error a joint definition needs its bodies
  world.createJoint({ type: 'weld' });
  // @ts-expect-error positions are vectors
  box.setTransform(3, 0);
  // @ts-expect-error the canvas renderer needs a context
  new CanvasDebugDraw();

  copy.destroy();
  world.destroy();
  return `${sum} ${ratio} ${defs.length}`;
}

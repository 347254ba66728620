// @ts-check
// A stack of ten boxes falls onto the ground and settles; every half second of simulated time
// the top box's height is printed, then the world's checksum.   node falling-stack.mjs
import { init, World, Shapes } from 'pendra';

await init();
const world = new World({ x: 0, y: -10 });
const ground = world.createBody();
ground.createFixture(Shapes.edge({ x: -20, y: 0 }, { x: 20, y: 0 }));

const boxes = [];
for (let i = 0; i < 10; i++) {
  // Each box a little off the one below, so that the stack sways before it settles.
  const box = world.createBody({ type: 'dynamic', position: { x: 0.05 * (i % 3), y: 0.5 + 1.05 * i } });
  box.createFixture({ shape: Shapes.box(0.5, 0.5), density: 1, friction: 0.6 });
  boxes.push(box);
}

const top = boxes[boxes.length - 1];
for (let step = 1; step <= 240; step++) {
  world.step(1 / 60, 8, 3);
  if (step % 30 === 0) {
    const p = top.getPosition();
    console.log(`t = ${(step / 60).toFixed(1)} s  top box at (${p.x.toFixed(3)}, ${p.y.toFixed(3)})  awake: ${top.isAwake()}`);
  }
}
console.log(`checksum: ${world.checksum()}`);
world.destroy();

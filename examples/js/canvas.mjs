// @ts-check
// A pyramid and a few discs on a canvas; drag any body with the mouse (or a finger).
// Serve this folder (`npx http-server`, `python3 -m http.server`) and open canvas.html.
import { init, World, Shapes, CanvasDebugDraw } from 'pendra';

await init();
const canvas = /** @type {HTMLCanvasElement} */ (document.getElementById('view'));
const status = /** @type {HTMLElement} */ (document.getElementById('status'));
const context = /** @type {CanvasRenderingContext2D} */ (canvas.getContext('2d'));

const world = new World({ x: 0, y: -10 });
const ground = world.createBody();
ground.createFixture(Shapes.edge([-40, 0], [40, 0]));
for (let row = 0; row < 8; row++) {
  for (let i = 0; i < 8 - row; i++) {
    const box = world.createBody({ type: 'dynamic', position: [-3.5 + 0.5 * row + i, 0.5 + row] });
    box.createFixture({ shape: Shapes.box(0.5, 0.5), density: 1, friction: 0.6 });
  }
}
for (let i = 0; i < 4; i++) {
  const disc = world.createBody({ type: 'dynamic', position: [6 + i * 0.2, 2 + 2 * i] });
  disc.createFixture({ shape: Shapes.circle(0.6), density: 1, restitution: 0.3 });
}

const draw = new CanvasDebugDraw(context, { scale: 30, center: { x: 1.5, y: 6 } });
world.setDebugDraw(draw);

// Dragging: a mouse joint from the ground to the body under the pointer, its target following.
/** @type {import('pendra').MouseJoint | null} */
let drag = null;
function pointer(/** @type {PointerEvent} */ event) {
  const rect = canvas.getBoundingClientRect();
  return draw.toWorld((event.clientX - rect.left) * (canvas.width / rect.width), (event.clientY - rect.top) * (canvas.height / rect.height));
}
canvas.addEventListener('pointerdown', (event) => {
  const p = pointer(event);
  const body = world.queryPoint(p).map((f) => f.getBody()).find((b) => b.getType() === 'dynamic');
  if (!body) return;
  drag = world.createJoint({ type: 'mouse', bodyA: ground, bodyB: body, target: p, maxForce: 1000 * body.getMass() });
  body.setAwake(true);
  canvas.setPointerCapture(event.pointerId);
});
canvas.addEventListener('pointermove', (event) => { if (drag) drag.setTarget(pointer(event)); });
const release = () => { if (drag) world.destroyJoint(drag); drag = null; };
canvas.addEventListener('pointerup', release);
canvas.addEventListener('pointercancel', release);

function frame() {
  const ratio = window.devicePixelRatio || 1;
  const width = Math.round(canvas.clientWidth * ratio);
  const height = Math.round(canvas.clientHeight * ratio);
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    // 30 pixels to the metre, less on a narrow screen so that the 16 m of the scene fit.
    draw.scale = Math.min(30 * ratio, width / 16);
  }
  world.step(1 / 60, 8, 3);
  draw.clear();
  world.drawDebugData();
  status.textContent = `${world.getBodyCount()} bodies, ${world.getContactCount()} contacts — drag a body · checksum ${world.checksum()}`;
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
// For scripts and tests.
Object.assign(window, { demo: { world, draw, isDragging: () => drag !== null } });

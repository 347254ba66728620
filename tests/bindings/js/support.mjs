// Where the tests find the package (make js puts it in build/js/pendra; PENDRA_JS_PACKAGE
// names another) and the small world builders they share.
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

export const repository = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
export const packageDir = resolve(process.env.PENDRA_JS_PACKAGE || join(repository, 'build/js/pendra'));

const pendra = await import(pathToFileURL(join(packageDir, 'dist/pendra.mjs')).href);
await pendra.init();
export default pendra;

/** A world with a static ground edge from x = −40 to 40 at y = 0. */
export function groundWorld() {
  const world = new pendra.World({ x: 0, y: -10 });
  const ground = world.createBody();
  ground.createFixture(pendra.Shapes.edge({ x: -40, y: 0 }, { x: 40, y: 0 }));
  return { world, ground };
}

export function steps(world, count, dt = 1 / 60) {
  for (let i = 0; i < count; i++) world.step(dt, 8, 3);
}

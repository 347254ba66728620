// The package in Debian's headless Chromium ($CHROMIUM, else chromium on the PATH): a page
// imports it as an ES module and must step worlds to the checksums Node computes (worlds built
// in code and read from a document), and the canvas example must draw and let a body be dragged.
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join } from 'node:path';
import puppeteer from 'puppeteer-core';

import pendra, { packageDir, repository } from './support.mjs';

const examples = join(repository, 'examples/js');
const types = { '.html': 'text/html', '.mjs': 'text/javascript', '.js': 'text/javascript', '.cjs': 'text/javascript', '.json': 'application/json' };

// The same world in Node and in the page: the source of this function runs in both.
function buildAndStep(p, document, steps) {
  const world = document ? p.World.fromJSON(document) : new p.World({ x: 0, y: -10 });
  if (!document) {
    world.createBody().createFixture(p.Shapes.edge([-20, 0], [20, 0]));
    for (let i = 0; i < 40; i++) {
      const body = world.createBody({ type: 'dynamic', position: [(i % 5) * 1.01 - 2, 0.5 + Math.floor(i / 5) * 1.02], angle: 0.01 * i });
      body.createFixture(i % 3 ? p.Shapes.box(0.5, 0.5) : p.Shapes.circle(0.5), 1);
    }
  }
  for (let i = 0; i < steps; i++) world.step(1 / 60, 8, 3);
  const result = { checksum: world.checksum(), document: world.saveJSON() };
  world.destroy();
  return result;
}

const testPage = `<!doctype html><meta charset="utf-8"><title>pendra in a page</title><link rel="icon" href="data:,">
<script type="module">
  import * as p from './package/dist/pendra.mjs';
  window.buildAndStep = ${buildAndStep.toString()};
  p.init().then(() => { window.p = p; window.ready = true; }, (e) => { window.failed = String(e); });
</script>`;

function serve() {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    let file = null;
    if (path === '/test.html') {
      response.writeHead(200, { 'Content-Type': 'text/html' });
      response.end(testPage);
      return;
    }
    if (path.startsWith('/package/')) file = join(packageDir, path.slice('/package/'.length));
    else if (path.startsWith('/examples/node_modules/pendra/')) file = join(packageDir, path.slice('/examples/node_modules/pendra/'.length));
    else if (path.startsWith('/examples/')) file = join(examples, path.slice('/examples/'.length));
    if (!file || file.includes('..') || !existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    if (existsSync(join(dir, 'chromium'))) return join(dir, 'chromium');
  }
  return '/usr/bin/chromium';
}

const failures = [];
function expect(condition, message) {
  if (!condition) failures.push(message);
  console.log(`${condition ? 'ok' : 'FAILED'}: ${message}`);
}

const server = await serve();
const base = `http://127.0.0.1:${server.address().port}`;
const profile = mkdtempSync(join(tmpdir(), 'pendra-js-chromium-'));
const args = ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
  '--no-first-run', '--no-default-browser-check', `--user-data-dir=${profile}`, '--window-size=900,700'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args, defaultViewport: { width: 900, height: 700 } });

async function open(url, ready) {
  const page = await browser.newPage();
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('requestfailed', (r) => problems.push(`request failed: ${r.url()}`));
  await page.goto(base + url, { waitUntil: 'load' });
  await page.waitForFunction(ready, { timeout: 30000 });
  return { page, problems };
}

try {
  {
    const { page, problems } = await open('/test.html', () => window.ready || window.failed);
    expect(!(await page.evaluate(() => window.failed)), 'the package loads in the page');
    const inNode = buildAndStep(pendra, null, 300);
    const inPage = await page.evaluate(() => window.buildAndStep(window.p, null, 300));
    expect(inPage.checksum === inNode.checksum, `a world built in code: ${inPage.checksum} in Chromium, ${inNode.checksum} in Node`);
    const fromDocumentNode = buildAndStep(pendra, inNode.document, 300);
    const fromDocumentPage = await page.evaluate((d) => window.buildAndStep(window.p, d, 300), inNode.document);
    expect(fromDocumentPage.checksum === fromDocumentNode.checksum, `a world read from a document: ${fromDocumentPage.checksum} in Chromium, ${fromDocumentNode.checksum} in Node`);
    const refused = await page.evaluate(() => { try { new window.p.World({ x: NaN, y: 0 }); return 'no error'; } catch (e) { return e.message; } });
    expect(/finite/.test(refused), `bad input throws in the page too (${refused})`);
    expect(problems.length === 0, `no console errors (${problems.join('; ')})`);
    await page.close();
  }
  {
    const { page, problems } = await open('/examples/canvas.html', () => window.demo && window.demo.world.getBodyCount() > 0);
    await page.waitForFunction(() => document.getElementById('status').textContent.includes('bodies'));
    const painted = await page.evaluate(() => {
      const canvas = document.getElementById('view');
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let count = 0;
      for (let i = 3; i < data.length; i += 4) if (data[i] > 0) count++;
      return count;
    });
    expect(painted > 1000, `the canvas example draws the world (${painted} pixels painted)`);
    // Grab the top box of the pyramid and pull it up and to the right.
    const grab = await page.evaluate(() => {
      const { world, draw } = window.demo;
      const body = world.getBodyList().filter((b) => b.getType() === 'dynamic' && b.getFixtureList()[0].getType() === 'polygon')
        .sort((a, b) => b.getPosition().y - a.getPosition().y)[0];
      const canvas = document.getElementById('view');
      const rect = canvas.getBoundingClientRect();
      const at = draw.toCanvas(body.getPosition());
      const scale = rect.width / canvas.width;
      window.grabbed = body;
      return { x: rect.left + at.x * scale, y: rect.top + at.y * scale, start: body.getPosition(), pixelsPerMetre: draw.scale * scale };
    });
    await page.mouse.move(grab.x, grab.y);
    await page.mouse.down();
    expect(await page.evaluate(() => window.demo.isDragging()), 'pressing on a box starts a drag');
    for (let i = 1; i <= 10; i++) await page.mouse.move(grab.x + 8 * i, grab.y - 8 * i);
    await new Promise((done) => setTimeout(done, 1000));
    const moved = await page.evaluate(() => window.grabbed.getPosition());
    await page.mouse.up();
    expect(!(await page.evaluate(() => window.demo.isDragging())), 'releasing ends the drag');
    const rise = moved.y - grab.start.y;
    expect(rise > 40 / grab.pixelsPerMetre, `the dragged box follows the pointer (it rose ${rise.toFixed(2)} m)`);
    expect(problems.length === 0, `no console errors (${problems.join('; ')})`);
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
}

if (failures.length > 0) {
  console.error(`${failures.length} browser check(s) failed`);
  process.exit(1);
}

// Drives the web page in the system's headless Chromium and checks what a user relies on:
// it loads cleanly, every scene draws with its title, the mouse drags, bombs and pans, the
// panel's limits and Pause hold, JSON documents open (and bad ones are refused on the page)
// and save, and every scene gives the same checksum in the page as pendra-run does in each
// native build given with --runner.
//   node run.mjs --site DIR [--server SERVE_PY] [--runner PENDRA_RUN]... [--steps N] [--only REGEX]
// --only runs the first test (it opens the page the others share) and those whose names match.
// With --server the page is served by that script (make serve-web's server), else by a
// plain server here.
import { execFile, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';
import { promisify } from 'node:util';
import puppeteer from 'puppeteer-core';

const run = promisify(execFile);

function parseArguments(argv) {
  const options = { site: null, server: null, runners: [], steps: 600, only: null };
  for (let i = 2; i < argv.length; i += 2) {
    const [name, value] = [argv[i], argv[i + 1]];
    if (value === undefined) throw new Error(`${name} needs a value`);
    if (name === '--site') options.site = resolve(value);
    else if (name === '--runner') options.runners.push(resolve(value));
    else if (name === '--server') options.server = resolve(value);
    else if (name === '--steps') options.steps = Number(value);
    else if (name === '--only') options.only = new RegExp(value);
    else throw new Error(`unknown option ${name}`);
  }
  if (!options.site) throw new Error('--site DIR is required');
  return options;
}

// The browser: $CHROMIUM, else chromium on PATH, else Debian's.
function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    const candidate = join(dir, 'chromium');
    if (dir && existsSync(candidate)) return candidate;
  }
  return '/usr/bin/chromium';
}

const mimeTypes = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
                    '.wasm': 'application/wasm', '.json': 'application/json' };

function serve(site) {
  const server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    const file = join(site, path === '/' ? 'index.html' : path);
    if (!file.startsWith(site) || !existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': mimeTypes[extname(file)] || 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () =>
    done({ url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() })));
}

// make serve-web's server on a free port; its first line names the address.
function serveWith(script, site) {
  const child = spawn('python3', [script, '--port', '0', '--directory', site],
                      { env: { ...process.env, PENDRA_SERVE_QUIET: '1' }, stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((done, fail) => {
    let output = '';
    child.stdout.on('data', (chunk) => {
      output += chunk;
      const match = /(http:\/\/[0-9.]+:\d+\/)/.exec(output);
      if (match) done({ url: match[1], close: () => child.kill() });
    });
    child.on('exit', (code) => fail(new Error(`${script} ended with ${code}: ${output}`)));
  });
}

class Failure extends Error {}
function expect(condition, message) {
  if (!condition) throw new Failure(message);
}

// Waits until the page has drawn count more frames.
async function frames(page, count) {
  const start = await page.evaluate(() => window.pendra.state.frames);
  await page.waitForFunction((n) => window.pendra.state.frames >= n, { timeout: 20000 }, start + count);
}

async function selectScene(page, title) {
  const index = await page.evaluate((t) => window.pendra.sceneTitles().indexOf(t), title);
  expect(index >= 0, `scene "${title}" is in the list`);
  await page.select('#scene', String(index));
  await page.waitForFunction(async (i) => (await window.pendra.sceneIndex()) === i, { timeout: 5000 }, index);
  await frames(page, 2);
  return index;
}

// The GL canvas's pixels read back in the page and reduced there to one number: 'drawn'
// counts the pixels that are not the black background, 'hash' hashes every byte.
function readCanvas(page, reduction) {
  return page.evaluate((reduction) => {
    const gl = document.getElementById('gl');
    const copy = document.createElement('canvas');
    copy.width = gl.width;
    copy.height = gl.height;
    const context = copy.getContext('2d');
    context.drawImage(gl, 0, 0);
    const data = context.getImageData(0, 0, copy.width, copy.height).data;
    if (reduction === 'drawn') {
      let count = 0;
      for (let i = 0; i < data.length; i += 4) {
        if (data[i] > 8 || data[i + 1] > 8 || data[i + 2] > 8) ++count;
      }
      return count;
    }
    let hash = 2166136261;
    for (let i = 0; i < data.length; ++i) hash = Math.imul(hash ^ data[i], 16777619);
    return hash >>> 0;
  }, reduction);
}

// Pixels of the GL canvas that are not the black background.
const drawnPixels = (page) => readCanvas(page, 'drawn');
// A hash of the GL canvas's pixels.
const canvasHash = (page) => readCanvas(page, 'hash');

// Drops a file with the given text onto the canvas as a user's drag and drop does; a text
// of the form {repeat, count} is made in the page (count copies of repeat).
function dropFile(page, text, name) {
  return page.evaluate((content, fileName) => {
    const body = typeof content === 'string' ? content : content.repeat.repeat(content.count);
    const transfer = new DataTransfer();
    transfer.items.add(new File([body], fileName, { type: 'application/json' }));
    const canvas = document.getElementById('gl');
    for (const type of ['dragenter', 'dragover', 'drop']) {
      canvas.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }
  }, text, name);
}

function messages(page) {
  return page.$eval('#messages', (element) => element.textContent);
}

function topDynamicBody(page) {
  return page.evaluate(async () => {
    const bodies = await window.pendra.bodies();
    let best = -1;
    bodies.forEach((body, i) => {
      if (body.type === 2 && (best < 0 || body.y > bodies[best].y)) best = i;
    });
    return best < 0 ? null : { index: best, ...bodies[best] };
  });
}

async function runnerChecksum(runner, index, steps, extra = []) {
  const { stdout } = await run(runner, ['--scene', String(index), '--steps', String(steps), '--text', 'none', ...extra],
                               { maxBuffer: 1 << 20 });
  const match = /^checksum: ([0-9a-f]{16})$/m.exec(stdout);
  return match ? match[1] : `no checksum in: ${stdout.slice(0, 200)}`;
}

// The checksum a runner reaches 60 steps after restoring a snapshot file.
async function snapshotChecksum(runner, file) {
  const { stdout } = await run(runner, ['--snapshot-in', file, '--steps', '60'], { maxBuffer: 1 << 20 });
  const match = /^checksum: ([0-9a-f]{16})$/m.exec(stdout);
  return match ? match[1] : `no checksum in: ${stdout.slice(0, 200)}`;
}

// At most limit promises of the jobs at a time.
async function pool(jobs, limit) {
  const results = new Array(jobs.length);
  let next = 0;
  async function worker() {
    while (next < jobs.length) {
      const i = next++;
      results[i] = await jobs[i]();
    }
  }
  await Promise.all(Array.from({ length: Math.min(limit, jobs.length) }, worker));
  return results;
}

const options = parseArguments(process.argv);
const server = options.server ? await serveWith(options.server, options.site) : await serve(options.site);
const base = server.url;
const profile = mkdtempSync(join(tmpdir(), 'pendra-chromium-'));
const downloads = mkdtempSync(join(tmpdir(), 'pendra-downloads-'));
const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-gpu-sandbox',
              '--disable-background-networking', '--disable-component-update', '--disable-sync',
              '--no-first-run', '--no-default-browser-check', `--user-data-dir=${profile}`,
              '--window-size=1000,700'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args,
                                         defaultViewport: { width: 1000, height: 700 } });

const browserSession = await browser.target().createCDPSession();
await browserSession.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });

const problems = []; // console errors, page errors and failed requests of every page
// A new page at hash; setup.viewport (puppeteer's, touch and density included),
// setup.beforeLoad (a function run in the page before its scripts) and setup.started false
// (the page is expected not to start its simulation).
async function openPage(hash = '', setup = {}) {
  const page = await browser.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
  if (setup.viewport) await page.setViewport(setup.viewport);
  if (setup.beforeLoad) await page.evaluateOnNewDocument(setup.beforeLoad);
  await page.goto(base + hash, { waitUntil: 'load' });
  await page.waitForFunction(() => window.pendra && (window.pendra.state.ready || window.pendra.state.error),
                             { timeout: 20000 });
  if (setup.started === false) return page;
  const error = await page.evaluate(() => window.pendra.state.error);
  expect(!error, `the page starts, but it says: ${error}`);
  await frames(page, 3);
  return page;
}

// Every control's value as the panel shows it, and the settings behind them.
function controlValues(page) {
  return page.evaluate(async () => {
    const shown = Array.from(document.querySelectorAll('[data-setting]')).map((input) =>
      [input.dataset.setting, input.type === 'checkbox' ? (input.checked ? 1 : 0) : Number(input.value)]);
    const held = await Promise.all(shown.map(async ([name]) => [name, await window.pendra.setting(name)]));
    return { shown, held, scenes: window.pendra.sceneTitles().length,
             list: document.getElementById('scene').options.length };
  });
}

const tests = [];
function test(name, body) { tests.push({ name, body }); }
let page;

test('the page loads without console errors and runs the first scene', async () => {
  page = await openPage();
  const titles = await page.evaluate(() => window.pendra.sceneTitles());
  expect(titles.length > 0, 'the scene list is not empty');
  const steps = await page.evaluate(() => window.pendra.stepsTaken());
  expect(steps > 0, `the first scene steps (steps taken: ${steps})`);
  expect(problems.length === 0, `no console errors, got:\n  ${problems.join('\n  ')}`);
});

test('every scene chosen from the list draws and shows its title', async () => {
  const titles = await page.evaluate(() => window.pendra.sceneTitles());
  const failures = [];
  for (const title of titles) {
    await selectScene(page, title);
    let pixels = await drawnPixels(page);
    // A few tool scenes draw only small outlines, or (Time of Impact) outside the start
    // view: zooming out with z brings what they draw into sight.
    for (let i = 0; i < 20 && pixels === 0; ++i) {
      await page.keyboard.press('z');
      await frames(page, 1);
      pixels = await drawnPixels(page);
    }
    const text = await page.evaluate(() => window.pendra.state.frameText);
    const shown = text.some((line) => line.onScreen && line.text === title && line.x === 5 && line.y === 15);
    const hash = await page.evaluate(() => location.hash);
    if (pixels === 0) failures.push(`"${title}" drew nothing, even zoomed out`);
    if (!shown) failures.push(`"${title}" shows no title at (5, 15)`);
    const named = '#scene=' + encodeURIComponent(title);
    if (hash !== named && !hash.startsWith(named + '&')) failures.push(`"${title}" left the hash at ${hash}`);
  }
  expect(failures.length === 0, failures.join('; '));
});

test('the URL hash selects a scene', async () => {
  const linked = await openPage('#scene=Pyramid');
  const title = await linked.evaluate(async () => window.pendra.sceneTitles()[await window.pendra.sceneIndex()]);
  await linked.close();
  expect(title === 'Pyramid', `#scene=Pyramid starts "Pyramid", started "${title}"`);
});

test('dragging a body with the mouse moves it', async () => {
  await selectScene(page, 'Vertical Stack');
  await frames(page, 90); // the stack settles
  const body = await topDynamicBody(page);
  expect(body !== null, 'the scene has a dynamic body');
  await page.mouse.move(body.screenX, body.screenY);
  await page.mouse.down();
  await frames(page, 1);
  expect(await page.evaluate(() => window.pendra.isDragging()), 'a press on the body starts a drag');
  await page.mouse.move(body.screenX, body.screenY - 120, { steps: 6 });
  await frames(page, 60);
  const moved = await page.evaluate(async (i) => (await window.pendra.bodies())[i], body.index);
  await page.mouse.up();
  await frames(page, 1);
  expect(moved.y > body.y + 3, `the body rises toward the pointer: y ${body.y} -> ${moved.y}`);
  expect(!(await page.evaluate(() => window.pendra.isDragging())), 'releasing the button ends the drag');
});

test('shift-drag fires a bomb, right-drag pans and the wheel zooms', async () => {
  await selectScene(page, 'Vertical Stack');
  const before = await page.evaluate(async () => (await window.pendra.bodies()).length);
  const canvas = await page.$eval('#gl', (c) => ({ w: c.width, h: c.height }));
  await page.keyboard.down('Shift');
  await page.mouse.move(40, 40);
  await page.mouse.down();
  await page.mouse.move(60, 60, { steps: 3 });
  await page.mouse.up();
  await page.keyboard.up('Shift');
  await frames(page, 2);
  const after = await page.evaluate(async () => (await window.pendra.bodies()).length);
  expect(after === before + 1, `a bomb is added: ${before} bodies -> ${after}`);

  const ground = await page.evaluate(async () => (await window.pendra.bodies()).find((b) => b.type === 0));
  const centre = { x: canvas.w / 2, y: canvas.h / 2 };
  await page.mouse.move(centre.x, centre.y);
  await page.mouse.down({ button: 'right' });
  await page.mouse.move(centre.x + 50, centre.y + 30, { steps: 5 });
  await page.mouse.up({ button: 'right' });
  await frames(page, 1);
  const panned = await page.evaluate(async () => (await window.pendra.bodies()).find((b) => b.type === 0));
  expect(Math.abs(panned.screenX - ground.screenX - 50) < 1.5 && Math.abs(panned.screenY - ground.screenY - 30) < 1.5,
         `the world follows the pointer by (50, 30) px: moved by (${panned.screenX - ground.screenX}, ${panned.screenY - ground.screenY})`);

  await page.mouse.move(centre.x, centre.y);
  await page.mouse.wheel({ deltaY: -100 });
  await frames(page, 1);
  const zoomed = await page.evaluate(async () => (await window.pendra.bodies()).find((b) => b.type === 0));
  const distance = (b) => Math.hypot(b.screenX - centre.x, b.screenY - centre.y);
  expect(distance(zoomed) > distance(panned) * 1.05, 'wheel up zooms in: the ground moves away from the centre');
});

test('keys: p pauses, ] and [ go round the scenes, z and x zoom to their limits', async () => {
  const titles = await page.evaluate(() => window.pendra.sceneTitles());
  await selectScene(page, titles[titles.length - 1]);
  await page.focus('#gl');
  await page.keyboard.press(']');
  await frames(page, 2);
  expect(await page.evaluate(() => window.pendra.sceneIndex()) === 0, '] on the last scene selects the first');
  await page.keyboard.press('[');
  await frames(page, 2);
  const index = await page.evaluate(() => window.pendra.sceneIndex());
  expect(index === titles.length - 1, `[ on the first scene selects the last, got ${index}`);

  await page.keyboard.press('p');
  await frames(page, 1);
  expect(await page.evaluate(() => window.pendra.setting('paused')) === 1, 'p pauses');
  await page.keyboard.press('p');
  await frames(page, 1);
  expect(await page.evaluate(() => window.pendra.setting('paused')) === 0, 'p again resumes');

  // Zoom shows in how far apart two bodies are drawn; the keys stop at 20 and 0.02.
  const spread = () => page.evaluate(async () => {
    const [a, b] = await window.pendra.bodies();
    return Math.hypot(a.screenX - b.screenX, a.screenY - b.screenY) / Math.hypot(a.x - b.x, a.y - b.y);
  });
  const start = await spread();
  for (let i = 0; i < 80; ++i) await page.keyboard.press('z');
  const far = await spread();
  expect(Math.abs(far - start / 20) < start * 1e-3, `z stops at zoom 20: ${start} px/m -> ${far}`);
  for (let i = 0; i < 120; ++i) await page.keyboard.press('x');
  const near = await spread();
  expect(Math.abs(near - start / 0.02) < start * 0.05, `x stops at zoom 0.02: ${start} px/m -> ${near}`);
  await page.keyboard.press('Home');
  await frames(page, 1);
  expect(Math.abs((await spread()) - start) < start * 1e-3, 'Home restores zoom 1');
});

test('the spinners hold their limits', async () => {
  const cases = [['hz', '1000', 200], ['hz', '1', 5], ['velocityIters', '0', 1], ['velocityIters', '900', 500],
                 ['positionIters', '-3', 0], ['positionIters', '101', 100]];
  const failures = [];
  for (const [setting, typed, limit] of cases) {
    const selector = `input[data-setting="${setting}"]`;
    await page.$eval(selector, (input, value) => {
      input.value = value;
      input.dispatchEvent(new Event('change'));
    }, typed);
    const held = await page.evaluate((name) => window.pendra.setting(name), setting);
    const shown = await page.$eval(selector, (input) => Number(input.value));
    if (held !== limit || shown !== limit) failures.push(`${setting} typed ${typed}: holds ${held}, shows ${shown}, expected ${limit}`);
  }
  for (const [setting, value] of [['hz', '60'], ['velocityIters', '8'], ['positionIters', '3']]) {
    await page.$eval(`input[data-setting="${setting}"]`, (input, v) => {
      input.value = v;
      input.dispatchEvent(new Event('change'));
    }, value);
  }
  expect(failures.length === 0, failures.join('; '));
});

test('the check boxes switch their settings, and Shapes off draws no shapes', async () => {
  await selectScene(page, 'Vertical Stack');
  const boxes = await page.$$eval('input[type="checkbox"][data-setting]', (inputs) => inputs.map((i) => i.dataset.setting));
  const failures = [];
  for (const setting of boxes) {
    const selector = `input[data-setting="${setting}"]`;
    const before = await page.evaluate((name) => window.pendra.setting(name), setting);
    await page.click(selector);
    const after = await page.evaluate((name) => window.pendra.setting(name), setting);
    await frames(page, 1);
    const shown = await page.$eval(selector, (input) => input.checked);
    if (after !== 1 - before || shown !== (after === 1)) failures.push(`${setting}: ${before} -> ${after}, box shows ${shown}`);
    if (setting === 'showShapes') {
      const pixels = await drawnPixels(page);
      if (pixels > 0) failures.push(`Shapes off still draws ${pixels} pixels`);
    }
    await page.click(selector);
  }
  expect(failures.length === 0, failures.join('; '));
});

// The worker fills the buffer the page drew last: a frame must show the world as it is then,
// never an earlier frame's vertices.
test('the picture follows the world: it changes as the crank turns and holds while paused', async () => {
  await selectScene(page, 'Slider Crank');
  const moving = [await canvasHash(page)];
  for (let i = 0; i < 3; ++i) {
    await frames(page, 3);
    moving.push(await canvasHash(page));
  }
  await page.click('#pause');
  await frames(page, 2);
  const paused = await canvasHash(page);
  await frames(page, 5);
  const later = await canvasHash(page);
  await page.click('#pause');
  expect(new Set(moving).size === moving.length, `every picture differs while the world steps: ${moving.join(' ')}`);
  expect(paused === later, `the picture holds while paused: ${paused} then ${later}`);
});

test('while paused the checksum does not change, and Single Step takes one step', async () => {
  await selectScene(page, 'Vertical Stack');
  await page.click('#pause');
  await frames(page, 2);
  const first = await page.evaluate(() => Promise.all([window.pendra.checksum(), window.pendra.stepsTaken()]));
  await frames(page, 20);
  const later = await page.evaluate(() => Promise.all([window.pendra.checksum(), window.pendra.stepsTaken()]));
  expect(first[0] === later[0] && first[1] === later[1],
         `paused: checksum ${first[0]} -> ${later[0]}, steps ${first[1]} -> ${later[1]}`);
  const pausedText = await page.evaluate(() => window.pendra.state.frameText.some((l) => l.text === '****PAUSED****'));
  expect(pausedText, 'the paused scene says ****PAUSED****');
  await page.click('#single-step');
  await frames(page, 10);
  const stepped = await page.evaluate(() => Promise.all([window.pendra.checksum(), window.pendra.stepsTaken()]));
  expect(stepped[1] === later[1] + 1 && stepped[0] !== later[0],
         `Single Step takes exactly one step: steps ${later[1]} -> ${stepped[1]}, checksum ${later[0]} -> ${stepped[0]}`);
  await page.click('#pause');
  await frames(page, 5);
  const running = await page.evaluate(() => window.pendra.stepsTaken());
  expect(running > stepped[1], 'Pause again resumes the scene');
});

// A document written by the native build: "Vertical Stack" after 30 steps.
let nativeDocument = null;
test('a JSON document dropped on the canvas runs', async () => {
  expect(options.runners.length > 0, 'a --runner makes the document');
  const file = join(downloads, 'native.json');
  await run(options.runners[0], ['--scene', 'Vertical Stack', '--steps', '30', '--text', 'none', '--json-out', file]);
  nativeDocument = readFileSync(file, 'utf8');
  const { stdout } = await run(options.runners[0], ['--world', file, '--steps', '0']);
  const bodies = Number(/^bodies: (\d+)$/m.exec(stdout)[1]);

  await dropFile(page, nativeDocument, 'stack.json');
  await page.waitForFunction(async () => (await window.pendra.sceneIndex()) === window.pendra.sceneTitles().length,
                             { timeout: 5000 });
  await frames(page, 3);
  const text = await page.evaluate(() => window.pendra.state.frameText.map((l) => l.text));
  expect(text.includes('stack.json'), `the document's name is the title, text was: ${text.join(' | ')}`);
  const count = await page.evaluate(async () => (await window.pendra.bodies()).length);
  expect(count === bodies, `the page has the document's ${bodies} bodies, got ${count}`);
  const start = await page.evaluate(() => Promise.all([window.pendra.checksum(), window.pendra.stepsTaken()]));
  await frames(page, 10);
  const later = await page.evaluate(() => Promise.all([window.pendra.checksum(), window.pendra.stepsTaken()]));
  expect(later[1] > start[1] && later[0] !== start[0], 'the document\'s world steps and moves');
  expect((await drawnPixels(page)) > 100, 'the document\'s world is drawn');
  await page.focus('#gl');
  await page.keyboard.press(']');
  await frames(page, 2);
  const next = await page.evaluate(() => window.pendra.sceneIndex());
  expect(next === 0, `] from the document goes round to the first scene, got row ${next}`);
});

test('documents that cannot be read are refused on the page and the scene keeps running', async () => {
  const cases = [['broken.json', '{"body": [', /'broken\.json' is not a valid JSON world document/],
                 ['list.json', '[1, 2, 3]', /'list\.json' is not a valid JSON world document: the root is not an object/],
                 ['big.json', { repeat: ' ', count: 64 * 1024 * 1024 + 1 }, /cannot read 'big\.json': larger than the limit of 67108864 bytes/]];
  const failures = [];
  for (const [name, content, pattern] of cases) {
    const before = await page.evaluate(() => window.pendra.stepsTaken());
    await dropFile(page, content, name);
    await page.waitForFunction((n) => document.getElementById('messages').textContent.includes(n),
                               { timeout: 10000 }, name);
    await frames(page, 3);
    const shown = await messages(page);
    const after = await page.evaluate(() => window.pendra.stepsTaken());
    if (!pattern.test(shown)) failures.push(`${name}: the page says "${shown}"`);
    if (!(after > before)) failures.push(`${name}: the scene stopped`);
  }
  expect(failures.length === 0, failures.join('; '));
  expect(problems.length === 0, `no console errors, got:\n  ${problems.join('\n  ')}`);
});

test('a saved document downloads and reads back as the same world', async () => {
  await selectScene(page, 'Pyramid');
  await frames(page, 30);
  await page.click('#pause');
  await frames(page, 2);
  for (const name of readdirSync(downloads)) if (name.startsWith('Pyramid')) rmSync(join(downloads, name));
  const bodies = await page.evaluate(() => window.pendra.bodies());
  await page.click('#save');
  let saved = null;
  for (let i = 0; i < 100 && saved === null; ++i) {
    await new Promise((done) => setTimeout(done, 100));
    if (existsSync(join(downloads, 'Pyramid.json'))) saved = readFileSync(join(downloads, 'Pyramid.json'), 'utf8');
  }
  expect(saved !== null, `Save downloads Pyramid.json (the download folder has: ${readdirSync(downloads).join(', ')})`);
  const lastSaved = await page.evaluate(() => window.pendra.state.lastSaved);
  expect(saved === lastSaved, 'the download holds the document the page wrote');

  await dropFile(page, saved, 'Pyramid.json');
  await page.waitForFunction(async () => (await window.pendra.sceneIndex()) === window.pendra.sceneTitles().length,
                             { timeout: 5000 });
  const read = await page.evaluate(() => window.pendra.bodies());
  // The reader rebuilds the bodies in another list order; the same bodies must come back.
  const key = (b) => `${b.type} ${b.x} ${b.y}`;
  const expected = bodies.map(key).sort();
  const got = read.map(key).sort();
  expect(JSON.stringify(expected) === JSON.stringify(got),
         `the read world has the saved bodies: ${expected.length} saved, ${got.length} read, first difference ` +
         `${expected.find((k, i) => k !== got[i])}`);
  await page.click('#pause');
});

// The native runner's verdict on a document: null when it runs it, else its message with
// the runner's name and the file's folder taken off, as the page words it.
async function runnerVerdict(text, name) {
  const folder = mkdtempSync(join(tmpdir(), 'pendra-doc-'));
  const file = join(folder, name);
  writeFileSync(file, text);
  try {
    await run(options.runners[0], ['--world', file, '--steps', '1']);
    return null;
  } catch (failure) {
    const first = String(failure.stderr).split('\n')[0];
    return first.replace('pendra-run: ', '').split(folder + '/').join('');
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

// What the native runner's hostile-input tests give it, and more of the same kinds.
const nestingBomb = '{"body": ' + '['.repeat(1001) + ']'.repeat(1001) + '}';
const hostileDocuments = [
  ['unparsable.json', readFileSync(new URL('../app/RunnerCheck.cmake', import.meta.url), 'utf8')],
  ['root-not-an-object.json', readFileSync(new URL('../fuzz/regression/root-not-an-object.json', import.meta.url), 'utf8')],
  ['trailing-garbage.json', readFileSync(new URL('../fuzz/regression/trailing-garbage.json', import.meta.url), 'utf8')],
  ['degenerate.json', readFileSync(new URL('../fuzz/regression/degenerate-polygon-and-soft-weld.json', import.meta.url), 'utf8')],
  ['bom.json', readFileSync(new URL('../app/byte-order-mark.json', import.meta.url), 'utf8')],
  ['nesting-bomb.json', nestingBomb],
  ['list.json', '[1,2,3]'],
  ['number.json', '42'],
  ['null.json', 'null'],
  ['string.json', '"world"'],
  ['empty.json', ''],
  ['two-objects.json', '{} {}'],
  ['object-then-garbage.json', '{"body": []} trailing'],
  ['cut-short.json', '{"body": [{"type": 2, "position": {"x": '],
  ['wrong-types.json', '{"gravity": "down", "body": {"type": "dynamic"}, "joint": 7, "allowSleep": [], ' +
                       '"stepsPerSecond": {}, "autoClearForces": "yes"}'],
  ['wrong-types-inside.json', '{"autoClearForces": true, "body": [{"type": [], "position": "here", ' +
                              '"fixture": [{"circle": {"radius": "big"}, "density": {}}]}, 5, null, "x"]}'],
  ['huge-numbers.json', '{"body": [{"type": 2, "position": {"x": 1e999, "y": -1e999}, "angle": 1e39}]}'],
];

test('a nesting bomb opened 100 times, then every broken document, leave the page working', async () => {
  await selectScene(page, 'Vertical Stack');
  const controls = await controlValues(page);
  const reference = await page.evaluate(() => window.pendra.runChecksum(0, 30));
  const expected = await runnerVerdict(nestingBomb, 'nesting-bomb.json');
  expect(expected !== null, 'pendra-run refuses the nesting bomb');
  const failures = [];
  for (let i = 0; i < 100; ++i) {
    const result = await page.evaluate(async (text) => {
      const opened = await window.pendra.openText(text, 'nesting-bomb.json');
      return { opened, shown: window.pendra.state.messages[0] };
    }, nestingBomb);
    if (result.opened || result.shown !== expected) {
      failures.push(`open ${i + 1}: opened ${result.opened}, says "${result.shown}", pendra-run says "${expected}"`);
      break;
    }
  }
  for (const [name, text] of hostileDocuments) {
    const before = await page.evaluate(() => window.pendra.stepsTaken());
    const verdict = await runnerVerdict(text, name);
    const result = await page.evaluate(async (t, n) => {
      const opened = await window.pendra.openText(t, n);
      return { opened, shown: window.pendra.state.messages[0] };
    }, text, name);
    if (verdict === null && !result.opened) failures.push(`${name}: pendra-run runs it, the page says "${result.shown}"`);
    if (verdict !== null && (result.opened || result.shown !== verdict)) {
      failures.push(`${name}: pendra-run says "${verdict}", the page ${result.opened ? 'opened it' : `says "${result.shown}"`}`);
    }
    await frames(page, 2);
    const after = await page.evaluate(() => window.pendra.stepsTaken());
    if (!(after > before) && !result.opened) failures.push(`${name}: the running scene stopped stepping`);
    const now = await controlValues(page);
    if (JSON.stringify(now) !== JSON.stringify(controls)) {
      failures.push(`${name}: the controls changed: ${JSON.stringify(controls)} -> ${JSON.stringify(now)}`);
    }
    if (result.opened) await selectScene(page, 'Vertical Stack');
  }
  const again = await page.evaluate(() => window.pendra.runChecksum(0, 30));
  if (again !== reference) failures.push(`the module computes another checksum afterwards: ${reference} -> ${again}`);
  await frames(page, 3);
  const steps = await page.evaluate(() => window.pendra.stepsTaken());
  await frames(page, 3);
  if (!((await page.evaluate(() => window.pendra.stepsTaken())) > steps)) failures.push('the page no longer steps');
  expect(failures.length === 0, failures.join('\n  '));
  expect(problems.length === 0, `no page errors, got:\n  ${problems.join('\n  ')}`);
});

test('a refused document\'s message is on screen at 1024x600', async () => {
  const small = await openPage('#scene=Pyramid', { viewport: { width: 1024, height: 600 } });
  await dropFile(small, '[1, 2, 3]', 'list.json');
  await small.waitForFunction(() => !document.getElementById('toast').hidden, { timeout: 5000 });
  const box = await small.$eval('#toast', (t) => { const r = t.getBoundingClientRect(); return { top: r.top, bottom: r.bottom, left: r.left, right: r.right, text: t.textContent }; });
  await small.close();
  expect(box.top >= 0 && box.bottom <= 600 && box.left >= 0 && box.right <= 1024 && /root is not an object/.test(box.text),
         `the message shows inside the window: ${JSON.stringify(box)}`);
});

// Viewports the page is used at: where the panel goes, the canvas's size in device pixels.
const viewports = [
  { name: 'desktop', width: 1280, height: 800, deviceScaleFactor: 1, panelBeside: true },
  { name: 'laptop, high density', width: 1024, height: 600, deviceScaleFactor: 2, panelBeside: true },
  { name: 'narrow window', width: 600, height: 800, deviceScaleFactor: 1, panelBeside: false },
  { name: 'phone', width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true, panelBeside: false },
];

test('each viewport lays out the canvas and panel, draws at the device pixel ratio, and every control is reachable', async () => {
  const failures = [];
  for (const viewport of viewports) {
    const p = await openPage('#scene=Vertical%20Stack', { viewport });
    const layout = await p.evaluate(() => {
      const rect = (id) => document.getElementById(id).getBoundingClientRect();
      const gl = document.getElementById('gl');
      return { view: rect('view').toJSON(), panel: rect('panel').toJSON(), width: gl.width, height: gl.height,
               font: parseFloat(getComputedStyle(document.getElementById('panel')).fontSize),
               inner: window.innerWidth };
    });
    const label = viewport.name;
    if (layout.inner !== viewport.width) failures.push(`${label}: lays out ${layout.inner} px wide, not ${viewport.width}`);
    if (viewport.panelBeside !== (layout.panel.left >= layout.view.right - 1)) {
      failures.push(`${label}: the panel is ${viewport.panelBeside ? 'not beside' : 'beside'} the canvas`);
    }
    if (!viewport.panelBeside && (layout.view.width < viewport.width - 1 || layout.view.height < viewport.height * 0.45)) {
      failures.push(`${label}: the canvas is only ${layout.view.width}x${layout.view.height}`);
    }
    if (Math.abs(layout.width - Math.round(layout.view.width * viewport.deviceScaleFactor)) > 1) {
      failures.push(`${label}: the canvas has ${layout.width} pixels across ${layout.view.width} CSS px at ratio ${viewport.deviceScaleFactor}`);
    }
    if (layout.font < 13) failures.push(`${label}: panel text is ${layout.font} px`);
    // Every control, scrolled to, is the element under its own centre: nothing covers it.
    const hidden = await p.evaluate(() => {
      const out = [];
      for (const control of document.querySelectorAll('#panel input:not([type="file"]), #panel select, #panel button')) {
        control.scrollIntoView({ block: 'center' });
        const r = control.getBoundingClientRect();
        const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        if (r.width === 0 || !(hit === control || control.contains(hit) || (hit && hit.contains(control) && hit.tagName === 'LABEL'))) {
          out.push(control.id || control.dataset.setting || control.textContent);
        }
      }
      return out;
    });
    if (hidden.length) failures.push(`${label}: controls out of reach: ${hidden.join(', ')}`);
    // The drawn world fills the canvas: the ground spans it at this ratio too.
    await p.close();
  }
  expect(failures.length === 0, failures.join('\n  '));
});

test('the panel greys the iterations or the sub-steps by the solver in use', async () => {
  const p = await openPage('#scene=Pyramid');
  const greyed = () => p.evaluate(() => Object.fromEntries(['velocityIters', 'positionIters', 'subSteps', 'hz'].map((name) => {
    const label = document.querySelector(`input[data-setting="${name}"]`).parentElement;
    return [name, getComputedStyle(label).color !== getComputedStyle(document.getElementById('panel')).color];
  })));
  const failures = [];
  for (const softStep of [false, true, false]) {
    const box = await p.$('input[data-setting="solver"]');
    if ((await box.evaluate((input) => input.checked)) !== softStep) await box.click();
    await frames(p, 2);
    const shown = await greyed();
    const expected = { velocityIters: softStep, positionIters: softStep, subSteps: !softStep, hz: false };
    if (JSON.stringify(shown) !== JSON.stringify(expected)) {
      failures.push(`soft-step ${softStep}: greyed ${JSON.stringify(shown)}, expected ${JSON.stringify(expected)}`);
    }
  }
  await p.close();
  expect(failures.length === 0, failures.join('\n  '));
});

test('the Workers field takes no typing and says, in view, that the page has one thread', async () => {
  const failures = [];
  for (const viewport of [viewports[0], viewports[3]]) {
    const p = await openPage('#scene=Pyramid', { viewport });
    const field = await p.$('input[data-setting="workerCount"]');
    await field.evaluate((input) => input.scrollIntoView({ block: 'center' }));
    await field.click();
    await p.keyboard.type('4');
    await p.keyboard.press('ArrowUp');
    const typed = await field.evaluate((input) => input.value);
    if (typed !== '1') failures.push(`${viewport.name}: the field reads '${typed}' though the page has one thread`);
    await p.keyboard.press('Enter');
    if ((await p.evaluate(() => window.pendra.setting('workerCount'))) !== 1) failures.push(`${viewport.name}: workers changed`);
    const note = await p.evaluate(() => {
      const hint = document.getElementById(document.querySelector('input[data-setting="workerCount"]')
        .getAttribute('aria-describedby') || 'none');
      if (!hint) return null;
      const r = hint.getBoundingClientRect();
      return { text: hint.textContent, shown: r.width > 0 && r.top >= 0 && r.bottom <= window.innerHeight,
               size: parseFloat(getComputedStyle(hint).fontSize) };
    });
    if (!note || !/one thread/i.test(note.text) || !note.shown || note.size < 11) {
      failures.push(`${viewport.name}: no visible note beside the field: ${JSON.stringify(note)}`);
    }
    await p.close();
  }
  expect(failures.length === 0, failures.join('\n  '));
});

test('a resized window resizes the view the worker projects onto', async () => {
  const p = await openPage('#scene=Vertical%20Stack', { viewport: { width: 1000, height: 700 } });
  const scale = () => p.evaluate(async () => {
    const [a, b] = await window.pendra.bodies();
    const view = document.getElementById('view');
    return { pixelsPerMetre: Math.hypot(a.screenX - b.screenX, a.screenY - b.screenY) / Math.hypot(a.x - b.x, a.y - b.y),
             height: view.clientHeight, canvas: document.getElementById('gl').height };
  });
  await p.setViewport({ width: 800, height: 500 });
  await frames(p, 3);
  const after = await scale();
  await p.close();
  // At zoom 1 the view shows 50 m from bottom to top, whatever its size.
  expect(Math.abs(after.pixelsPerMetre - after.height / 50) < 0.01 * after.height / 50 && after.canvas === after.height,
         `after the resize the view is ${after.height} px high and draws ${after.pixelsPerMetre} px per metre`);
});

test('on a phone (390x844, touch): one finger drags a body, two fingers pan and pinch, a tap works the controls', async () => {
  const phone = await openPage('#scene=Vertical%20Stack', { viewport: viewports[3] });
  await frames(phone, 90);
  const failures = [];
  const body = await topDynamicBody(phone);
  const offset = await phone.$eval('#gl', (c) => { const r = c.getBoundingClientRect(); return [r.left, r.top]; });
  const at = (x, y) => [x + offset[0], y + offset[1]];
  const session = await phone.target().createCDPSession();
  const send = (type, points) => session.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(([x, y], id) => ({ x, y, id })) });
  await send('touchStart', [at(body.screenX, body.screenY)]);
  await frames(phone, 1);
  if (!(await phone.evaluate(() => window.pendra.isDragging()))) failures.push('a finger on a body does not grab it');
  for (let i = 1; i <= 6; ++i) {
    await send('touchMove', [at(body.screenX, body.screenY - 20 * i)]);
    await frames(phone, 1);
  }
  await frames(phone, 40);
  const moved = await phone.evaluate(async (i) => (await window.pendra.bodies())[i], body.index);
  await send('touchEnd', []);
  await frames(phone, 1);
  if (!(moved.y > body.y + 2)) failures.push(`the dragged body does not rise: y ${body.y} -> ${moved.y}`);
  if (await phone.evaluate(() => window.pendra.isDragging())) failures.push('lifting the finger does not end the drag');

  // Two fingers 100 px apart move 60 px right together: the world follows them.
  const before = await phone.evaluate(() => window.pendra.camera());
  await send('touchStart', [at(100, 200), at(200, 200)]);
  await frames(phone, 1);
  for (let i = 1; i <= 6; ++i) {
    await send('touchMove', [at(100 + 10 * i, 200), at(200 + 10 * i, 200)]);
    await frames(phone, 1);
  }
  await send('touchEnd', []);
  await frames(phone, 1);
  const panned = await phone.evaluate(() => window.pendra.camera());
  if (!(panned[0] < before[0] - 0.5) || Math.abs(panned[2] - before[2]) > 1e-3) {
    failures.push(`two fingers moving right pan the world right: camera ${before} -> ${panned}`);
  }
  // Spreading them from 100 to 200 px apart zooms in twice as close.
  await send('touchStart', [at(145, 300), at(245, 300)]);
  await frames(phone, 1);
  for (let i = 1; i <= 5; ++i) {
    await send('touchMove', [at(145 - 10 * i, 300), at(245 + 10 * i, 300)]);
    await frames(phone, 1);
  }
  await send('touchEnd', []);
  await frames(phone, 1);
  const pinched = await phone.evaluate(() => window.pendra.camera());
  if (Math.abs(pinched[2] / panned[2] - 0.5) > 0.02) failures.push(`a pinch to twice the spread halves the zoom: ${panned[2]} -> ${pinched[2]}`);
  if (await phone.evaluate(() => window.pendra.isDragging())) failures.push('two fingers leave a drag behind');

  // A tap on a check box in the panel below switches it.
  const before2 = await phone.evaluate(() => window.pendra.setting('showBoxes'));
  await phone.$eval('input[data-setting="showBoxes"]', (b) => b.scrollIntoView({ block: 'center' }));
  await phone.tap('input[data-setting="showBoxes"]');
  await frames(phone, 1);
  const after2 = await phone.evaluate(() => window.pendra.setting('showBoxes'));
  if (after2 !== 1 - before2) failures.push(`a tap on AABBs switches it: ${before2} -> ${after2}`);
  await session.detach();
  await phone.close();
  expect(failures.length === 0, failures.join('\n  '));
});

test('without WebGL 2 the canvas says so and the controls are off', async () => {
  const bare = await openPage('#scene=Pyramid', {
    started: false,
    beforeLoad: () => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
        return type === 'webgl2' ? null : getContext.call(this, type, ...rest);
      };
    },
  });
  const shown = await bare.evaluate(() => {
    const notice = document.getElementById('notice');
    const r = notice.getBoundingClientRect();
    return { hidden: notice.hidden, text: notice.textContent, width: r.width,
             enabled: Array.from(document.querySelectorAll('#panel button, #panel input')).filter((c) => !c.disabled).length };
  });
  await bare.close();
  expect(!shown.hidden && /no WebGL 2/.test(shown.text) && shown.width > 100, `the canvas says there is no WebGL 2: ${JSON.stringify(shown)}`);
  expect(shown.enabled === 0, `${shown.enabled} controls stay live on a page that cannot run`);
});

test('a slow module shows a loading indicator, and the module is served compressed', async () => {
  const slow = await browser.newPage();
  await slow.setRequestInterception(true);
  slow.on('request', (request) => {
    if (request.url().endsWith('.wasm')) setTimeout(() => request.continue(), 1500);
    else request.continue();
  });
  const response = new Promise((done) => slow.on('response', (r) => { if (r.url().endsWith('.wasm')) done(r); }));
  await slow.goto(base + '#scene=Pyramid', { waitUntil: 'domcontentloaded' });
  const waiting = await slow.evaluate(() => ({ loading: !document.getElementById('loading').hidden,
                                               disabled: document.getElementById('pause').disabled }));
  await slow.waitForFunction(() => window.pendra && window.pendra.state.ready, { timeout: 20000 });
  const loaded = await slow.evaluate(() => document.getElementById('loading').hidden);
  const headers = (await response).headers();
  await slow.close();
  expect(waiting.loading && waiting.disabled, `while the module loads the page says so and its controls wait: ${JSON.stringify(waiting)}`);
  expect(loaded, 'the indicator goes once the page runs');
  if (options.server) {
    expect(headers['content-encoding'] === 'gzip', `the module comes gzip-compressed: ${JSON.stringify(headers)}`);
    expect(headers['cross-origin-embedder-policy'] === 'require-corp', 'the page is cross-origin isolated');
  }
});

test('the link carries the scene, changed settings and the camera; a reload restores them', async () => {
  const failures = [];
  await selectScene(page, 'Pyramid');
  await page.$eval('input[data-setting="hz"]', (i) => { i.value = '30'; i.dispatchEvent(new Event('change')); });
  await page.click('input[data-setting="showBoxes"]');
  await page.focus('#gl');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('z');
  await frames(page, 2);
  const link = await page.evaluate(() => location.hash);
  const camera = await page.evaluate(() => window.pendra.camera());
  if (!/^#scene=Pyramid&/.test(link) || !/hz=30/.test(link) || !/showBoxes=1/.test(link) || !/camera=/.test(link) || /velocityIters/.test(link)) {
    failures.push(`the link is ${link}`);
  }
  const reloaded = await openPage(link);
  const restored = await reloaded.evaluate(async () => ({ scene: window.pendra.sceneTitles()[await window.pendra.sceneIndex()],
    hz: await window.pendra.setting('hz'), boxes: await window.pendra.setting('showBoxes'), camera: await window.pendra.camera() }));
  await reloaded.close();
  if (restored.scene !== 'Pyramid' || restored.hz !== 30 || restored.boxes !== 1 ||
      restored.camera.some((v, i) => Math.abs(v - camera[i]) > 1e-3 * Math.max(1, Math.abs(camera[i])))) {
    failures.push(`the link ${link} restores ${JSON.stringify(restored)}, camera was ${camera}`);
  }
  await page.$eval('input[data-setting="hz"]', (i) => { i.value = '60'; i.dispatchEvent(new Event('change')); });
  await page.click('input[data-setting="showBoxes"]');
  await page.focus('#gl');
  await page.keyboard.press('Home');
  await frames(page, 2);
  const plain = await page.evaluate(() => location.hash);
  if (plain !== '#scene=Pyramid') failures.push(`back to the defaults the link is ${plain}`);

  for (const [hash, name] of [['#scene=pyramid', 'pyramid'], ['#scene=No%20Such%20Scene', 'No Such Scene'], ['#scene=%E0%A4%A', '(a broken link)']]) {
    const p = await openPage(hash);
    const said = await p.evaluate(() => ({ text: window.pendra.state.messages.join(' '), list: document.getElementById('scene').options.length,
                                           toast: !document.getElementById('toast').hidden }));
    await p.close();
    if (!said.text.includes(`no scene called "${name}"`) || !said.toast || said.list < 40) failures.push(`${hash}: ${JSON.stringify(said)}`);
    if ((name === 'pyramid') !== said.text.includes('Did you mean "Pyramid"?')) failures.push(`${hash}: the title in its case is ${name === 'pyramid' ? 'not ' : ''}offered: ${said.text}`);
  }
  expect(failures.length === 0, failures.join('\n  '));
});

test('an opened document stays in the list, its link says so and a reload opens it again', async () => {
  const p = await openPage('#scene=Pyramid');
  await dropFile(p, nativeDocument, 'stack.json');
  await p.waitForFunction(async () => (await window.pendra.sceneIndex()) === window.pendra.sceneTitles().length, { timeout: 5000 });
  await frames(p, 2);
  const link = await p.evaluate(() => location.hash);
  expect(link.startsWith('#document=stack.json'), `the link names the document: ${link}`);
  await selectScene(p, 'Pyramid');
  const row = await p.evaluate(() => window.pendra.sceneTitles().length);
  await p.select('#scene', String(row));
  await p.waitForFunction(async (r) => (await window.pendra.sceneIndex()) === r, { timeout: 5000 }, row);
  await frames(p, 2);
  const title = await p.evaluate(() => window.pendra.state.frameText.find((l) => l.onScreen).text);
  expect(title === 'stack.json', `the list's document row runs the document again, title ${title}`);
  await p.reload({ waitUntil: 'load' });
  await p.waitForFunction(() => window.pendra && window.pendra.state.ready, { timeout: 20000 });
  await frames(p, 3);
  const again = await p.evaluate(async () => ({ index: await window.pendra.sceneIndex(), count: window.pendra.sceneTitles().length,
                                                bodies: (await window.pendra.bodies()).length }));
  await p.close();
  expect(again.index === again.count && again.bodies > 2, `a reload opens the document again: ${JSON.stringify(again)}`);
});

test('saves are named after the scene or file and equal pendra-run --json-out, hex and decimal', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'pendra-save-'));
  const input = join(folder, 'stack.json');
  writeFileSync(input, nativeDocument);
  const failures = [];
  const p = await openPage('#scene=Pyramid');
  await p.click('#pause');
  await dropFile(p, nativeDocument, 'stack.json');
  await p.waitForFunction(async () => (await window.pendra.sceneIndex()) === window.pendra.sceneTitles().length, { timeout: 5000 });
  await frames(p, 3);
  for (const numbers of ['hex', 'decimal']) {
    const out = join(folder, `native-${numbers}.json`);
    await run(options.runners[0], ['--world', input, '--steps', '0', '--json-out', out, '--json-numbers', numbers]);
    await p.select('#save-numbers', numbers);
    await p.click('#save');
    await p.waitForFunction((n) => window.pendra.state.lastSavedName === n, { timeout: 5000 },
                            numbers === 'hex' ? 'stack.json' : 'stack-decimal.json').catch(() => {});
    const saved = await p.evaluate(async () => ({ text: window.pendra.state.lastSaved, name: window.pendra.state.lastSavedName,
                                                  steps: await window.pendra.stepsTaken() }));
    const expectedName = numbers === 'hex' ? 'stack.json' : 'stack-decimal.json';
    if (saved.name !== expectedName) failures.push(`${numbers}: saved as ${saved.name}, not ${expectedName}`);
    if (saved.steps !== 0) failures.push(`the paused document took ${saved.steps} steps`);
    const native = readFileSync(out, 'utf8');
    if (saved.text !== native) {
      const a = saved.text.split('\n');
      const b = native.split('\n');
      const line = a.findIndex((l, i) => l !== b[i]);
      failures.push(`${numbers}: the page's save differs from pendra-run's at line ${line + 1}: "${a[line]}" vs "${b[line]}"`);
    }
  }
  await p.close();
  rmSync(folder, { recursive: true, force: true });
  expect(failures.length === 0, failures.join('\n  '));
});

test('the wheel zooms by its delta about the pointer; the keyboard reaches every control and Space on one fires no bomb', async () => {
  const failures = [];
  await selectScene(page, 'Vertical Stack');
  await page.click('#pause');
  await frames(page, 1);
  const zoom0 = (await page.evaluate(() => window.pendra.camera()))[2];
  const spot = { x: 100, y: 120 };
  await page.mouse.move(spot.x, spot.y);
  for (let i = 0; i < 30; ++i) await page.mouse.wheel({ deltaY: -4 });
  await frames(page, 1);
  const zoom1 = (await page.evaluate(() => window.pendra.camera()))[2];
  const expected = zoom0 * Math.pow(1.1, -30 * 4 / 100);
  if (Math.abs(zoom1 / expected - 1) > 1e-3) failures.push(`30 small wheel steps zoom ${zoom0} -> ${zoom1}, expected ${expected}`);
  // The world point under the pointer stays under it.
  const probe = await page.evaluate(async () => (await window.pendra.bodies())[0]);
  await page.mouse.wheel({ deltaY: 300 });
  await frames(page, 1);
  const probe2 = await page.evaluate(async () => (await window.pendra.bodies())[0]);
  const ratio = (await page.evaluate(() => window.pendra.camera()))[2] / zoom1;
  const predicted = [spot.x + (probe.screenX - spot.x) / ratio, spot.y + (probe.screenY - spot.y) / ratio];
  if (Math.hypot(probe2.screenX - predicted[0], probe2.screenY - predicted[1]) > 1.5) {
    failures.push(`zooming about the pointer moves a body to (${probe2.screenX}, ${probe2.screenY}), expected (${predicted})`);
  }
  await page.focus('#gl');
  await page.keyboard.press('Home');

  // Tab walks the panel; every control comes up.
  const wanted = await page.$$eval('#panel input:not([type="file"]), #panel select, #panel button',
                                   (all) => all.map((c) => c.id || c.dataset.setting));
  const reached = new Set();
  await page.focus('#scene');
  for (let i = 0; i < wanted.length + 5; ++i) {
    reached.add(await page.evaluate(() => document.activeElement.id || document.activeElement.dataset.setting));
    await page.keyboard.press('Tab');
  }
  const missing = wanted.filter((w) => !reached.has(w));
  if (missing.length) failures.push(`Tab never reaches: ${missing.join(', ')}`);

  // Space on a focused button presses it, and only it.
  const bodies = await page.evaluate(async () => (await window.pendra.bodies()).length);
  const paused = await page.evaluate(() => window.pendra.setting('paused'));
  await page.focus('#pause');
  await page.keyboard.press('Space');
  await page.focus('input[data-setting="showJoints"]');
  await page.keyboard.press('Space');
  await frames(page, 2);
  const after = await page.evaluate(async () => ({ bodies: (await window.pendra.bodies()).length, paused: await window.pendra.setting('paused'),
                                                   joints: await window.pendra.setting('showJoints') }));
  if (after.bodies !== bodies) failures.push(`Space on a control fired a bomb: ${bodies} -> ${after.bodies} bodies`);
  if (after.paused !== 1 - paused) failures.push('Space on Pause does not press it');
  if (after.joints !== 0) failures.push('Space on a check box does not switch it');
  await page.click('input[data-setting="showJoints"]');
  await page.focus('#gl');
  await page.keyboard.press('Space');
  await frames(page, 2);
  if ((await page.evaluate(async () => (await window.pendra.bodies()).length)) !== bodies + 1) failures.push('Space on the canvas fires no bomb');

  // A cleared number field keeps the setting's value.
  await page.$eval('input[data-setting="velocityIters"]', (i) => { i.value = ''; i.dispatchEvent(new Event('change')); });
  const iters = await page.evaluate(async () => [await window.pendra.setting('velocityIters'), document.querySelector('input[data-setting="velocityIters"]').value]);
  if (iters[0] !== 8 || iters[1] !== '8') failures.push(`a cleared Vel Iters field sets ${iters}`);
  if (after.paused === 1) await page.click('#pause');
  expect(failures.length === 0, failures.join('\n  '));
});

test('? on the canvas and the ? button show the shell\'s help, Esc closes it; the readout shows frames and step time', async () => {
  await selectScene(page, 'Vertical Stack');
  await page.focus('#gl');
  await page.keyboard.press('?');
  await frames(page, 2);
  const lines = await page.evaluate(() => window.pendra.state.frameText.map((l) => l.text).join('\n'));
  // The scene's own lines are under the help's backdrop, as on the desktop: not written over it.
  const titleShown = await page.evaluate(() => window.pendra.state.frameText.some((l) => l.text === 'Vertical Stack'));
  const shown = await page.evaluate(() => window.pendra.helpShown());
  const readoutVisible = () => page.$eval('#readout', (r) => r.getBoundingClientRect().width > 0);
  const readoutOverHelp = await readoutVisible();
  await page.keyboard.press('Escape');
  await frames(page, 1);
  const closed = !(await page.evaluate(() => window.pendra.helpShown()));
  expect(!readoutOverHelp && (await readoutVisible()), 'the readout steps aside while the help is shown, and only then');
  await page.click('#help-button');
  await frames(page, 1);
  const button = await page.evaluate(() => window.pendra.helpShown());
  await page.click('#help-button');
  await frames(page, 1);
  expect(shown && /fire a bomb/.test(lines), `? shows the help with the keys: ${lines.slice(0, 200)}`);
  // The page's help says what the page does: its wheel zooms about the pointer, fingers
  // work, and the browser keeps F5.
  expect(/wheel +zoom about the pointer/.test(lines) && /finger/.test(lines) && !/centre|F5/.test(lines),
         `the help describes the page's input: ${lines}`);
  expect(!titleShown, 'the scene\'s title is not written over the help');
  expect(closed, 'Esc closes the help');
  expect(button && !(await page.evaluate(() => window.pendra.helpShown())), 'the ? button shows and hides the help');
  await frames(page, 40);
  const readout = await page.$eval('#readout', (r) => r.textContent);
  expect(/^\d+ fps {2}step \d+\.\d\d ms$/.test(readout), `the readout says "${readout}"`);
});

// A document of count falling boxes over a ground, made in the page (15 MB for 100,000).
function openHeavyDocument(page, count) {
  return page.evaluate(async (n) => {
    const columns = Math.ceil(Math.sqrt(2 * n));
    const ground = `{"type":0,"fixture":[{"polygon":{"vertices":{"x":[-${columns},${columns},${columns},-${columns}],"y":[-1,-1,0,0]}}}]}`;
    const parts = [ground];
    for (let i = 0; i < n; ++i) {
      parts.push(`{"type":2,"position":{"x":${(i % columns) - columns / 2},"y":${1 + Math.floor(i / columns)}},` +
                 '"fixture":[{"density":1,"friction":0.6,"polygon":{"vertices":{"x":[-0.4,0.4,0.4,-0.4],"y":[-0.4,-0.4,0.4,0.4]}}}]}');
    }
    return window.pendra.openText(`{"gravity":{"x":0,"y":-10},"autoClearForces":true,"body":[${parts.join(',')}]}`, 'heavy.json');
  }, count);
}

test('while a 100,000-body world steps, clicks are handled between its frames and none is lost', async () => {
  const heavy = await openPage('#scene=Pyramid');
  expect(await openHeavyDocument(heavy, 100000), 'the heavy document opens');
  await frames(heavy, 2);
  await heavy.evaluate(() => {
    window.clicks = [];
    document.getElementById('help-button').addEventListener('click', (event) => {
      window.clicks.push({ latency: performance.now() - event.timeStamp, during: window.pendra.state.framePending() });
    });
  });
  const before = await heavy.evaluate(() => ({ frames: window.pendra.state.frames, at: performance.now() }));
  const presses = 9;
  for (let i = 0; i < presses; ++i) {
    await heavy.click('#help-button');
    await new Promise((done) => setTimeout(done, 100 + 70 * (i % 3)));
  }
  await frames(heavy, 1);
  const after = await heavy.evaluate(async () => ({ frames: window.pendra.state.frames, at: performance.now(),
                                                    clicks: window.clicks, draw: window.pendra.state.drawTime,
                                                    help: await window.pendra.helpShown(),
                                                    readout: document.getElementById('readout').textContent }));
  await heavy.close();
  const latencies = after.clicks.map((c) => c.latency).sort((a, b) => a - b);
  const rate = (after.frames - before.frames) / ((after.at - before.at) / 1000);
  console.log(`  ${presses} clicks answered in ${latencies[0].toFixed(1)} to ${latencies[latencies.length - 1].toFixed(1)} ms ` +
              `(median ${latencies[latencies.length >> 1].toFixed(1)}), ${after.clicks.filter((c) => c.during).length} while the ` +
              `worker made a frame; ${rate.toFixed(1)} frames/s, the page's part of a frame ${after.draw.toFixed(1)} ms, readout "${after.readout}"`);
  expect(after.clicks.length === presses, `every click reaches the page: ${after.clicks.length} of ${presses}`);
  // A page that stepped on its own thread could never run a handler while a frame is made.
  expect(after.clicks.some((c) => c.during), 'clicks are handled while the worker makes a frame');
  expect(after.help, `an odd number of presses of ? leaves the help shown: every press reached the simulation`);
});

test(`every scene gives pendra-run's checksum after ${options.steps} steps`, async () => {
  expect(options.runners.length > 0, 'at least one --runner to compare with');
  const titles = await page.evaluate(() => window.pendra.sceneTitles());
  const jobs = [];
  for (let i = 0; i < titles.length; ++i) {
    for (const runner of options.runners) jobs.push(() => runnerChecksum(runner, i, options.steps));
  }
  const native = await pool(jobs, 6);
  const rows = [];
  const failures = [];
  for (let i = 0; i < titles.length; ++i) {
    const web = await page.evaluate((index, steps) => window.pendra.runChecksum(index, steps), i, options.steps);
    const sums = native.slice(i * options.runners.length, (i + 1) * options.runners.length);
    rows.push(`  ${titles[i].padEnd(24)} web ${web}  ${sums.map((s) => s.slice(0, 16)).join('  ')}`);
    if (sums.some((s) => s !== web)) failures.push(titles[i]);
  }
  console.log(`  builds: web, ${options.runners.join(', ')}`);
  console.log(rows.join('\n'));
  expect(failures.length === 0, `checksums differ between builds for: ${failures.join(', ')}`);
});

// The soft-step solver runs its contacts in SIMD lanes: 128-bit WebAssembly SIMD here, SSE2 or
// scalar lanes natively; every build must still give the same bits.
test('every scene with the soft-step solver gives pendra-run\'s checksum', async () => {
  expect(options.runners.length > 0, 'at least one --runner to compare with');
  const titles = await page.evaluate(() => window.pendra.sceneTitles());
  const steps = 300;
  const jobs = [];
  for (let i = 0; i < titles.length; ++i) {
    const subSteps = 1 + (i % 8);
    for (const runner of options.runners) {
      jobs.push(() => runnerChecksum(runner, i, steps, ['--solver', 'soft-step', '--substeps', String(subSteps)]));
    }
  }
  const native = await pool(jobs, 6);
  const failures = [];
  for (let i = 0; i < titles.length; ++i) {
    const subSteps = 1 + (i % 8);
    const web = await page.evaluate((index, n, s) => window.pendra.runChecksumSoftStep(index, n, s), i, steps, subSteps);
    const sums = native.slice(i * options.runners.length, (i + 1) * options.runners.length);
    if (sums.some((s) => s !== web)) failures.push(`${titles[i]} (${subSteps} sub-steps): web ${web}, native ${sums.join(' ')}`);
  }
  expect(failures.length === 0, `soft-step checksums differ between builds for: ${failures.join('; ')}`);
});

test('a snapshot written natively restores in the page and steps to the native checksum', async () => {
  expect(options.runners.length > 0, 'a --runner writes the snapshot');
  const folder = mkdtempSync(join(tmpdir(), 'pendra-snapshot-'));
  try {
    const titles = await page.evaluate(() => window.pendra.sceneTitles());
    const fileOf = (i) => join(folder, `scene-${i}.snap`);
    // Every scene, after the bomb and during the drag of the scripted input.
    await pool(titles.map((_, i) => () =>
      run(options.runners[0], ['--scene', String(i), '--steps', '90', '--text', 'none', '--snapshot-out', fileOf(i)])), 6);
    const jobs = [];
    for (let i = 0; i < titles.length; ++i) {
      for (const runner of options.runners) jobs.push(() => snapshotChecksum(runner, fileOf(i)));
    }
    const native = await pool(jobs, 6);
    const failures = [];
    for (let i = 0; i < titles.length; ++i) {
      const web = await page.evaluate((text) => {
        const binary = atob(text);
        const data = Uint8Array.from(binary, (c) => c.charCodeAt(0));
        return window.pendra.snapshotChecksum(data, 60);
      }, readFileSync(fileOf(i)).toString('base64'));
      const sums = native.slice(i * options.runners.length, (i + 1) * options.runners.length);
      if (sums.some((s) => s !== web)) failures.push(`${titles[i]}: ${sums.join(' ')} natively, the page ${web}`);
    }
    const refused = await page.evaluate(() => window.pendra.snapshotChecksum(new Uint8Array([1, 2, 3]), 1));
    if (!refused.startsWith('refused: ')) failures.push(`three bytes were not refused: ${refused}`);
    expect(failures.length === 0, failures.join('\n  '));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test('a snapshot written by the page restores natively and steps to the same checksum', async () => {
  expect(options.runners.length > 0, 'a --runner restores the snapshot');
  const folder = mkdtempSync(join(tmpdir(), 'pendra-snapshot-'));
  try {
    const failures = [];
    const titles = await page.evaluate(() => window.pendra.sceneTitles());
    const pageFileOf = (i) => join(folder, `page-${i}.snap`);
    const nativeFileOf = (i) => join(folder, `native-${i}.snap`);
    const pageSums = [];
    for (let i = 0; i < titles.length; ++i) {
      const written = await page.evaluate(async (index) => {
        const bytes = await window.pendra.sceneSnapshot(index, 90);
        let binary = '';
        for (let at = 0; at < bytes.length; at += 8192) binary += String.fromCharCode(...bytes.subarray(at, at + 8192));
        return { text: btoa(binary), web: await window.pendra.snapshotChecksum(bytes, 60) };
      }, i);
      writeFileSync(pageFileOf(i), Buffer.from(written.text, 'base64'));
      pageSums.push(written.web);
    }
    await pool(titles.map((_, i) => () =>
      run(options.runners[0], ['--scene', String(i), '--steps', '90', '--text', 'none', '--snapshot-out', nativeFileOf(i)])), 6);
    const jobs = [];
    for (let i = 0; i < titles.length; ++i) {
      jobs.push(() => snapshotChecksum(options.runners[0], nativeFileOf(i)));
      for (const runner of options.runners) jobs.push(() => snapshotChecksum(runner, pageFileOf(i)));
    }
    const native = await pool(jobs, 6);
    const width = 1 + options.runners.length;
    for (let i = 0; i < titles.length; ++i) {
      const [fromNative, ...fromPage] = native.slice(i * width, (i + 1) * width);
      if (pageSums[i] !== fromNative) failures.push(`${titles[i]}: the page's own snapshot steps to ${pageSums[i]}, the native one to ${fromNative}`);
      fromPage.forEach((sum, r) => {
        if (sum !== pageSums[i]) failures.push(`${titles[i]}: the page's snapshot steps to ${sum} in ${options.runners[r]}, ${pageSums[i]} in the page`);
      });
    }
    expect(failures.length === 0, failures.join('\n  '));
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

test('a session recorded natively, dropped on the canvas, replays in the page to the same bits', async () => {
  expect(options.runners.length > 0, 'a --runner records the session');
  const folder = mkdtempSync(join(tmpdir(), 'pendra-session-'));
  try {
    const file = join(folder, 'car.prec');
    await run(options.runners[0], ['--scene', 'Car', '--steps', '120', '--keys', '10:a 60:s 90:d', '--text', 'none',
                                   '--record', file]);
    await page.evaluate((text) => {
      const binary = atob(text);
      const transfer = new DataTransfer();
      transfer.items.add(new File([Uint8Array.from(binary, (c) => c.charCodeAt(0))], 'car.prec'));
      const canvas = document.getElementById('gl');
      for (const type of ['dragenter', 'dragover', 'drop']) {
        canvas.dispatchEvent(new DragEvent(type, { dataTransfer: transfer, bubbles: true, cancelable: true }));
      }
    }, readFileSync(file).toString('base64'));
    await page.waitForFunction(() => window.pendra.state.frameText.some((l) => l.text.startsWith('Replayed')),
                               { timeout: 30000 });
    const text = await page.evaluate(() => window.pendra.state.frameText.map((l) => l.text));
    expect(text.includes('Replayed 120 frames: the same bits as the recording'), `the page said: ${text.join(' | ')}`);
    const index = await page.evaluate(() => window.pendra.sceneIndex());
    const titles = await page.evaluate(() => window.pendra.sceneTitles());
    expect(titles[index] === 'Car', `the replay runs the recorded scene, not ${titles[index]}`);
    expect((await messages(page)).includes('Replaying car.prec'), 'the page says what it replays');
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});

let failed = 0;
try {
  for (const [i, { name, body }] of tests.entries()) {
    if (options.only && i > 0 && !options.only.test(name)) continue;
    try {
      await body();
      console.log(`PASS ${name}`);
    } catch (error) {
      failed += 1;
      console.log(`FAIL ${name}\n  ${error instanceof Failure ? error.message : error.stack}`);
    }
  }
  if (problems.length > 0) {
    failed += 1;
    console.log(`FAIL the page stays free of console errors\n  ${problems.join('\n  ')}`);
  }
} finally {
  await browser.close();
  server.close();
  rmSync(profile, { recursive: true, force: true });
  rmSync(downloads, { recursive: true, force: true });
}
console.log(failed === 0 ? 'All web tests passed' : `${failed} web test(s) failed`);
process.exit(failed === 0 ? 0 : 1);

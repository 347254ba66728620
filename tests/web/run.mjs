// Drives the web page in the system's headless Chromium and checks what a user relies on:
// it loads cleanly, every scene draws with its title, the mouse drags, bombs and pans, the
// panel's limits and Pause hold, JSON documents open (and bad ones are refused on the page)
// and save, and every scene gives the same checksum in the page as pendra-run does in each
// native build given with --runner.
//   node run.mjs --site DIR [--runner PENDRA_RUN]... [--steps N]
import { execFile } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';
import { promisify } from 'node:util';
import puppeteer from 'puppeteer-core';

const run = promisify(execFile);

function parseArguments(argv) {
  const options = { site: null, runners: [], steps: 600 };
  for (let i = 2; i < argv.length; i += 2) {
    const [name, value] = [argv[i], argv[i + 1]];
    if (value === undefined) throw new Error(`${name} needs a value`);
    if (name === '--site') options.site = resolve(value);
    else if (name === '--runner') options.runners.push(resolve(value));
    else if (name === '--steps') options.steps = Number(value);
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
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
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
  await page.waitForFunction((i) => window.pendra.sceneIndex() === i, { timeout: 5000 }, index);
  await frames(page, 2);
  return index;
}

// Pixels of the GL canvas that are not the black background.
function drawnPixels(page) {
  return page.evaluate(() => {
    const gl = document.getElementById('gl');
    const copy = document.createElement('canvas');
    copy.width = gl.width;
    copy.height = gl.height;
    const context = copy.getContext('2d');
    context.drawImage(gl, 0, 0);
    const data = context.getImageData(0, 0, copy.width, copy.height).data;
    let count = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] > 8 || data[i + 1] > 8 || data[i + 2] > 8) ++count;
    }
    return count;
  });
}

// Drops a file with the given text onto the canvas as a user's drag and drop does.
function dropFile(page, text, name) {
  return page.evaluate((content, fileName) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([content], fileName, { type: 'application/json' }));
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
  return page.evaluate(() => {
    const bodies = window.pendra.bodies();
    let best = -1;
    bodies.forEach((body, i) => {
      if (body.type === 2 && (best < 0 || body.y > bodies[best].y)) best = i;
    });
    return best < 0 ? null : { index: best, ...bodies[best] };
  });
}

async function runnerChecksum(runner, index, steps) {
  const { stdout } = await run(runner, ['--scene', String(index), '--steps', String(steps), '--text', 'none'],
                               { maxBuffer: 1 << 20 });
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
const server = await serve(options.site);
const base = `http://127.0.0.1:${server.address().port}/`;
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
async function openPage(hash = '') {
  const page = await browser.newPage();
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('requestfailed', (request) => problems.push(`request failed: ${request.url()}`));
  await page.goto(base + hash, { waitUntil: 'load' });
  await page.waitForFunction(() => window.pendra && (window.pendra.state.ready || window.pendra.state.error),
                             { timeout: 20000 });
  const error = await page.evaluate(() => window.pendra.state.error);
  expect(!error, `the page starts, but it says: ${error}`);
  await frames(page, 3);
  return page;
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
    if (hash !== '#scene=' + encodeURIComponent(title)) failures.push(`"${title}" left the hash at ${hash}`);
  }
  expect(failures.length === 0, failures.join('; '));
});

test('the URL hash selects a scene', async () => {
  const linked = await openPage('#scene=Pyramid');
  const title = await linked.evaluate(() => window.pendra.sceneTitles()[window.pendra.sceneIndex()]);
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
  const moved = await page.evaluate((i) => window.pendra.bodies()[i], body.index);
  await page.mouse.up();
  await frames(page, 1);
  expect(moved.y > body.y + 3, `the body rises toward the pointer: y ${body.y} -> ${moved.y}`);
  expect(!(await page.evaluate(() => window.pendra.isDragging())), 'releasing the button ends the drag');
});

test('shift-drag fires a bomb, right-drag pans and the wheel zooms', async () => {
  await selectScene(page, 'Vertical Stack');
  const before = await page.evaluate(() => window.pendra.bodies().length);
  const canvas = await page.$eval('#gl', (c) => ({ w: c.width, h: c.height }));
  await page.keyboard.down('Shift');
  await page.mouse.move(40, 40);
  await page.mouse.down();
  await page.mouse.move(60, 60, { steps: 3 });
  await page.mouse.up();
  await page.keyboard.up('Shift');
  await frames(page, 2);
  const after = await page.evaluate(() => window.pendra.bodies().length);
  expect(after === before + 1, `a bomb is added: ${before} bodies -> ${after}`);

  const ground = await page.evaluate(() => window.pendra.bodies().find((b) => b.type === 0));
  const centre = { x: canvas.w / 2, y: canvas.h / 2 };
  await page.mouse.move(centre.x, centre.y);
  await page.mouse.down({ button: 'right' });
  await page.mouse.move(centre.x + 50, centre.y + 30, { steps: 5 });
  await page.mouse.up({ button: 'right' });
  await frames(page, 1);
  const panned = await page.evaluate(() => window.pendra.bodies().find((b) => b.type === 0));
  expect(Math.abs(panned.screenX - ground.screenX - 50) < 1.5 && Math.abs(panned.screenY - ground.screenY - 30) < 1.5,
         `the world follows the pointer by (50, 30) px: moved by (${panned.screenX - ground.screenX}, ${panned.screenY - ground.screenY})`);

  await page.mouse.move(centre.x, centre.y);
  await page.mouse.wheel({ deltaY: -100 });
  await frames(page, 1);
  const zoomed = await page.evaluate(() => window.pendra.bodies().find((b) => b.type === 0));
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
  const spread = () => page.evaluate(() => {
    const [a, b] = window.pendra.bodies();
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

test('while paused the checksum does not change, and Single Step takes one step', async () => {
  await selectScene(page, 'Vertical Stack');
  await page.click('#pause');
  await frames(page, 2);
  const first = await page.evaluate(() => [window.pendra.checksum(), window.pendra.stepsTaken()]);
  await frames(page, 20);
  const later = await page.evaluate(() => [window.pendra.checksum(), window.pendra.stepsTaken()]);
  expect(first[0] === later[0] && first[1] === later[1],
         `paused: checksum ${first[0]} -> ${later[0]}, steps ${first[1]} -> ${later[1]}`);
  const pausedText = await page.evaluate(() => window.pendra.state.frameText.some((l) => l.text === '****PAUSED****'));
  expect(pausedText, 'the paused scene says ****PAUSED****');
  await page.click('#single-step');
  await frames(page, 10);
  const stepped = await page.evaluate(() => [window.pendra.checksum(), window.pendra.stepsTaken()]);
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
  await page.waitForFunction(() => window.pendra.sceneIndex() === window.pendra.sceneTitles().length,
                             { timeout: 5000 });
  await frames(page, 3);
  const text = await page.evaluate(() => window.pendra.state.frameText.map((l) => l.text));
  expect(text.includes('stack.json'), `the document's name is the title, text was: ${text.join(' | ')}`);
  const count = await page.evaluate(() => window.pendra.bodies().length);
  expect(count === bodies, `the page has the document's ${bodies} bodies, got ${count}`);
  const start = await page.evaluate(() => [window.pendra.checksum(), window.pendra.stepsTaken()]);
  await frames(page, 10);
  const later = await page.evaluate(() => [window.pendra.checksum(), window.pendra.stepsTaken()]);
  expect(later[1] > start[1] && later[0] !== start[0], 'the document\'s world steps and moves');
  expect((await drawnPixels(page)) > 100, 'the document\'s world is drawn');
  await page.focus('#gl');
  await page.keyboard.press(']');
  await frames(page, 2);
  const next = await page.evaluate(() => window.pendra.sceneIndex());
  expect(next === 0, `] from the document goes round to the first scene, got row ${next}`);
});

test('documents that cannot be read are refused on the page and the scene keeps running', async () => {
  const cases = [['broken.json', '{"body": [', /Could not open broken\.json/],
                 ['list.json', '[1, 2, 3]', /Could not open list\.json|Ignored/],
                 ['big.json', ' '.repeat(16 * 1024 * 1024 + 1), /larger than/]];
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
    if (!(after > before) && name !== 'list.json') failures.push(`${name}: the scene stopped`);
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
  await page.waitForFunction(() => window.pendra.sceneIndex() === window.pendra.sceneTitles().length,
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

let failed = 0;
try {
  for (const { name, body } of tests) {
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

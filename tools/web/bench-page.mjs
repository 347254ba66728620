// The engine's time in the page against the native build, paired: bench/'s runs of "Pyramid"
// (first 300 steps), the full "Tumbler" (200 frames after 800) and "Add Pair Stress Test"
// (first 120 steps), timed by window.pendra.benchScene in headless Chromium (in the page's
// worker, where the page steps) and by bench-native, in alternating rounds (native, page,
// native, page ...) after a warm-up round of each. Each side takes the fastest of REPEATS
// runs of a scene within a round; the last lines give page / native per round and the median.
// SITE_DIR may list several builds of the page, comma-separated: each round then times each
// of them in turn after native, so that builds are compared within one run.
//   node tools/web/bench-page.mjs SITE_DIR[,SITE_DIR...] BENCH_NATIVE [ROUNDS] [REPEATS]
// (tools/web/bench.sh builds BENCH_NATIVE into build/web-bench/bench-native.)
import { execFile, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { loadavg, tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const here = dirname(fileURLToPath(import.meta.url));
// The page tests' browser driver, as tests/web/package-lock.json installs it.
const puppeteer = createRequire(join(here, '../../tests/web/package.json'))('puppeteer-core');
const run = promisify(execFile);

const sites = (process.argv[2] || 'build/web').split(',').map((dir) => resolve(dir));
const native = resolve(process.argv[3] || 'build/web-bench/bench-native');
const rounds = Number(process.argv[4] || 7);
const repeats = Number(process.argv[5] || 3);
const scenes = [['Pyramid', 0, 300], ['Tumbler', 800, 200], ['Add Pair Stress Test', 0, 120]];

async function nativeRound() {
  const best = scenes.map(() => Infinity);
  for (let r = 0; r < repeats; ++r) {
    const { stdout } = await run(native, ['--scenes']);
    scenes.forEach(([title], i) => {
      const match = new RegExp(`^${title}, [^:]*: ([0-9.]+) ms`, 'm').exec(stdout);
      best[i] = Math.min(best[i], Number(match[1]));
    });
  }
  return best;
}

async function pageRound(page) {
  // A background tab's processes run at a lower priority: each build is timed in front.
  await page.bringToFront();
  return page.evaluate(async (list, times) => {
    const best = [];
    for (const [title, leadIn, frames] of list) {
      let fastest = Infinity;
      for (let r = 0; r < times; ++r) fastest = Math.min(fastest, await window.pendra.benchScene(title, leadIn, frames));
      best.push(fastest);
    }
    return best;
  }, scenes, repeats);
}

function serve(site) {
  const server = spawn('python3', [join(here, 'serve.py'), '--port', '0', '--directory', site],
                       { env: { ...process.env, PENDRA_SERVE_QUIET: '1' }, stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((done) => server.stdout.on('data', (chunk) => {
    const match = /(http:\/\/[0-9.]+:\d+\/)/.exec(String(chunk));
    if (match) done({ url: match[1], close: () => server.kill() });
  }));
}

const servers = await Promise.all(sites.map(serve));
const profile = mkdtempSync(join(tmpdir(), 'pendra-bench-'));
const chromium = process.env.CHROMIUM || (existsSync('/usr/bin/chromium') ? '/usr/bin/chromium' : 'chromium');
const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', `--user-data-dir=${profile}`];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
try {
  const pages = [];
  for (const server of servers) {
    const page = await browser.newPage();
    await page.goto(server.url + '#scene=Pyramid');
    await page.waitForFunction(() => window.pendra && window.pendra.state.ready, { timeout: 30000 });
    // Paused, so that the page's own scene takes no time from the worker between the runs.
    await page.click('#pause');
    pages.push(page);
  }
  const version = await browser.version();
  // The engine's profile reads the clock a few times per island and step; in a browser each
  // reading is a call of performance.now(), much dearer than the native clock.
  const clockNs = await pages[0].evaluate(() => {
    const calls = 200000;
    let sum = 0;
    const start = performance.now();
    for (let i = 0; i < calls; ++i) sum += performance.now();
    return sum > 0 ? (performance.now() - start) / calls * 1e6 : 0;
  });
  await nativeRound();
  for (const page of pages) await pageRound(page);
  const results = [];
  for (let round = 0; round < rounds; ++round) {
    const n = await nativeRound();
    const w = [];
    for (const page of pages) w.push(await pageRound(page));
    results.push({ n, w });
  }
  const median = (list) => { const s = [...list].sort((a, b) => a - b); return s[s.length >> 1]; };
  console.log(`native (${native}) and the page (${version}), ${rounds} paired rounds, best of ${repeats} each; ` +
              `load average ${loadavg().map((l) => l.toFixed(1)).join(' ')}`);
  console.log(`performance.now() in the page: ${clockNs.toFixed(0)} ns a call`);
  sites.forEach((site, k) => {
    console.log(`${site}:`);
    console.log(`${''.padEnd(22)} ${'native ms'.padStart(10)} ${'page ms'.padStart(10)}  page/native per round (median)`);
    scenes.forEach(([title], i) => {
      const ratios = results.map(({ n, w }) => w[k][i] / n[i]);
      console.log(`${title.padEnd(22)} ${median(results.map((r) => r.n[i])).toFixed(3).padStart(10)} ` +
                  `${median(results.map((r) => r.w[k][i])).toFixed(3).padStart(10)}  ` +
                  `${ratios.map((r) => r.toFixed(2)).join(' ')}  (${median(ratios).toFixed(2)})`);
    });
  });
} finally {
  await browser.close();
  for (const server of servers) server.close();
  rmSync(profile, { recursive: true, force: true });
}

// Ringfall in a phone's browser: Debian's Chromium, headless with software WebGL 2, against the
// built site served on loopback. On a phone-sized touch screen the page must load without a
// console error, open on the loading screen, ask for consent, show and close its app-open
// advert, and draw the start screen; a tap starts the run and a held touch breaks rings
// (with sound running and the phone vibrating); hiding the page pauses the game and stores the
// preferences; a reload keeps "Level" and "Highscore"; with the server gone, a reload is served
// by the service worker. A mouse on a desktop-sized page plays too. Screenshots are kept.
//
//   node web/test/browser-test.mjs --site build/web/site --modules build/web/browser-test/node_modules
//                                  [--shots build/web/test-shots] [--chromium /usr/bin/chromium]
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import {createRequire} from 'node:module';
import os from 'node:os';
import path from 'node:path';
import {parseArgs} from 'node:util';

const {values: options} = parseArgs({
  options: {
    site: {type: 'string'},
    modules: {type: 'string'},
    shots: {type: 'string', default: 'build/web/test-shots'},
    chromium: {type: 'string', default: '/usr/bin/chromium'},
  },
});
if (!options.site || !options.modules) {
  console.error('usage: browser-test.mjs --site DIR --modules NODE_MODULES [--shots DIR] [--chromium PATH]');
  process.exit(2);
}
const puppeteer = createRequire(path.resolve(options.modules) + '/')('puppeteer-core');
const here = path.dirname(new URL(import.meta.url).pathname);
const serveScript = path.resolve(here, '../tools/serve.py');
fs.mkdirSync(options.shots, {recursive: true});

const PHONE = {
  viewport: {width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true},
  userAgent: 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
             'Chrome/124.0 Mobile Safari/537.36',
};
const SAFE_AREA = {top: 47, bottom: 34, left: 0, right: 0}; // CSS pixels, a notched phone
const PREFS_KEY = '/ringfall/prefs.json';
const SEEDED_LEVEL = 4; // a level a fresh install does not start at, so keeping it means something
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

let failures = 0;
function check(condition, what, detail = '') {
  console.log(`${condition ? 'ok  ' : 'FAIL'} ${what}${detail ? ` (${detail})` : ''}`);
  if (!condition) failures++;
  return condition;
}

function startServer(site) {
  const server = spawn('/usr/bin/python3', [serveScript, site, '--port', '0', '--quiet'],
                       {stdio: ['ignore', 'pipe', 'inherit']});
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.on('exit', (code) => reject(new Error(`the server stopped (exit ${code})`)));
    let output = '';
    server.stdout.on('data', (chunk) => {
      output += chunk;
      const address = output.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (address) resolve({server, url: address[0]});
    });
  });
}

// Console errors and page errors, collected per page; "GPU stall" notes are the software
// renderer's, and they are warnings anyway.
function watchConsole(page) {
  const errors = [];
  const lines = [];
  page.on('console', (message) => {
    lines.push(message.text());
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(`page error: ${error.message}`));
  return {errors, lines};
}

const state = (page) => page.evaluate(() => window.ringfall && window.ringfall.state());

async function waitFor(page, what, predicate, timeout = 20000) {
  const start = Date.now();
  for (;;) {
    const now = await state(page).catch(() => null);
    if (now && predicate(now)) return now;
    if (Date.now() - start > timeout) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(now)}`);
    await sleep(100);
  }
}

// The page's loading indicator is gone: the game draws its frames, the first on the loading
// screen (scene 0).
async function waitForFirstFrame(page) {
  await page.waitForFunction(() => document.getElementById('status').hidden, {timeout: 60000});
  return state(page);
}

// The game is up: the loading screen has made way for the game scene (scene 1).
async function waitForGame(page) {
  await waitForFirstFrame(page);
  return waitFor(page, 'the game scene', (s) => s.scene === 1 && s.playerState >= 0 && s.frame > 10, 60000);
}

// A tap where the game's screen pixels (origin bottom-left) say, as the player's finger or mouse.
async function tapScreen(page, [x, y]) {
  const {dpr, height} = await page.evaluate(() => ({dpr: window.devicePixelRatio, height: window.innerHeight}));
  const at = [x / dpr, height - y / dpr];
  if (page.viewport() && page.viewport().hasTouch) await page.touchscreen.tap(...at);
  else await page.mouse.click(...at);
}

// Answers what the phone services put over the game at start: the consent form (consented)
// and the app-open advert (watched to its end, then closed). Done once nothing has been on
// screen for a while and what the caller expects has shown (on a slow machine the advert
// comes well after the consent); returns how many forms and adverts it answered.
async function settleServices(page, expected = {consent: 0, adverts: 0}) {
  const answered = {consent: 0, adverts: 0};
  let quietSince = Date.now();
  const deadline = Date.now() + 30000;
  const waiting = () => answered.consent < expected.consent || answered.adverts < expected.adverts;
  while ((Date.now() - quietSince < 1500 || waiting()) && Date.now() < deadline) {
    const now = await state(page);
    if (now.consentButton[0] >= 0) {
      await tapScreen(page, now.consentButton);
      answered.consent++;
    } else if (now.advertClose[0] >= 0) {
      await tapScreen(page, now.advertClose);
      answered.adverts++;
    }
    if (now.modal) quietSince = Date.now();
    await sleep(100);
  }
  return answered;
}

// Pixel statistics of a screenshot, worked out by the page's own 2D canvas.
async function pixelStats(page, png) {
  return page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const {data, width, height} = context.getImageData(0, 0, bitmap.width, bitmap.height);
    const colours = new Set();
    let ball = 0, white = 0, topLight = 0, topCount = 0;
    for (let y = 0; y < height; y++)
      for (let x = 0; x < width; x++) {
        const i = (y * width + x) * 4, r = data[i], g = data[i + 1], b = data[i + 2];
        colours.add((r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
        if (r > 170 && g < 110 && b < 120) ball++;       // the red ball of the first skin
        if (r > 235 && g > 235 && b > 235) white++;      // the title and "TAP TO START"
        if (y < height / 10) { topCount++; if (r + g + b > 300) topLight++; }
      }
    const pixels = width * height;
    return {width, height, colours: colours.size, ball: ball / pixels, white: white / pixels,
            lightTop: topLight / topCount};
  }, png.toString('base64'));
}

// Holds until a few rings have broken or the ball has died. A ball that dies on its first
// contact (a dark part right under it) breaks nothing: the level is loaded again and played
// once more, up to five times. An advert that comes over the game late takes the hold: it is
// closed and the hold tried again.
async function holdUntilRingsBreak(page, press, release) {
  for (let attempt = 1; ; attempt++) {
    await press();
    await waitFor(page, 'rings to break', (s) => s.broken >= 3 || s.playerState === 3 || s.modal, 6000)
        .catch(() => null);
    await release();
    const now = await state(page);
    if (now.broken > 0 || attempt === 5) return now;
    if (now.modal) {
      console.log(`note: an advert came over the game during the hold (attempt ${attempt}); closing it`);
      await settleServices(page);
      continue;
    }
    console.log(`note: nothing broke (attempt ${attempt}, player state ${now.playerState}); playing again`);
    await page.reload();
    await waitForGame(page);
    await settleServices(page, {consent: 0, adverts: 1});
    await press();
    await sleep(60);
    await release();
    await waitFor(page, 'the run to start', (s) => s.playerState === 1, 5000).catch(() => null);
  }
}

async function touch(cdp, type, x, y) {
  await cdp.send('Input.dispatchTouchEvent', {type, touchPoints: type === 'touchEnd' ? [] : [{x, y}]});
}

async function phoneRun(browser, url) {
  const page = await browser.newPage();
  await page.emulate(PHONE);
  await page.evaluateOnNewDocument((key, level) => {
    // A player who has reached a later level: the stored preferences are what the game reads
    // (stored once; the reloads that follow find what the game itself stored).
    if (!sessionStorage.getItem('seeded')) {
      sessionStorage.setItem('seeded', '1');
      localStorage.setItem(key, JSON.stringify({version: 1, entries: {Level: {type: 'int', value: level}}}));
    }
    // Counts the game's vibrations (headless Chromium has nothing to shake).
    window.vibrations = [];
    navigator.vibrate = (pattern) => { window.vibrations.push(pattern); return true; };
    // Headless Chromium lets sound start without a touch; a phone's browser does not.
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      constructor(settings) { super(settings); this.suspend(); }
    };
  }, PREFS_KEY, SEEDED_LEVEL);
  const log = watchConsole(page);
  const cdp = await page.createCDPSession();
  const safeArea = await cdp.send('Emulation.setSafeAreaInsetsOverride', {insets: SAFE_AREA})
                       .then(() => true, () => false);

  await page.goto(url);
  const first = await waitForFirstFrame(page);
  const loading = await page.screenshot({path: path.join(options.shots, 'loading.png')});
  const loadingStats = await pixelStats(page, loading);
  check(first && first.scene === 0, 'the page opens on the loading screen', `scene ${first && first.scene}`);
  check(loadingStats.white > 0.003 && loadingStats.colours > 20, 'the loading screen shows the title and its bar',
        `${(loadingStats.white * 100).toFixed(2)}% white, ${loadingStats.colours} colours`);
  let now = await waitForGame(page);
  const soundBefore = await page.evaluate(() => window.ringfall.sound());
  now = await waitFor(page, 'the consent form', (s) => s.consentButton[0] >= 0, 10000).catch(() => now);
  check(now.consentButton[0] >= 0, 'the consent form shows on the first start');
  const answered = await settleServices(page, {consent: 1, adverts: 1});
  const soundAfterConsent = await page.evaluate(() => window.ringfall.sound());
  check(soundBefore.states.length > 0 && soundBefore.states.every((s) => s === 'suspended') &&
        soundAfterConsent.states.every((s) => s === 'running'), 'the first tap starts the sound',
        `${soundBefore.states} -> ${soundAfterConsent.states}`);
  check(answered.consent === 1 && answered.adverts === 1, 'consent given, the app-open advert shown and closed',
        JSON.stringify(answered));
  now = await state(page);
  check(log.errors.length === 0, 'the page loads with no console error', log.errors.join(' | '));
  check(now.level === SEEDED_LEVEL, 'the stored level is read before the game scene loads', `level ${now.level}`);
  check(now.playerState === 0, 'the start screen waits for a tap', `state ${now.playerState}`);
  const [w, h] = [PHONE.viewport.width * 2, PHONE.viewport.height * 2];
  check(now.screen[0] === w && now.screen[1] === h, 'the canvas fills the screen at the pixel ratio',
        now.screen.join('x'));
  if (safeArea) {
    const expected = [0, SAFE_AREA.bottom * 2, w, h - (SAFE_AREA.top + SAFE_AREA.bottom) * 2];
    check(JSON.stringify(now.safeArea) === JSON.stringify(expected), 'the safe area reaches the screen metrics',
          `${now.safeArea} for ${expected}`);
  } else {
    console.log('skip the safe-area check: this Chromium cannot emulate safe-area insets');
  }

  const start = await page.screenshot({path: path.join(options.shots, 'start.png')});
  const stats = await pixelStats(page, start);
  check(stats.width === w && stats.height === h, 'the screenshot is the whole phone screen', `${stats.width}x${stats.height}`);
  check(stats.colours > 100, 'the start screen is drawn (shaded 3D, not a flat fill)', `${stats.colours} colours`);
  check(stats.ball > 0.005, 'the ball is on screen', `${(stats.ball * 100).toFixed(2)}% red`);
  check(stats.white > 0.003, 'the title and "TAP TO START" are on screen', `${(stats.white * 100).toFixed(2)}% white`);
  check(stats.lightTop > 0.9, 'the theme background fills the top of the screen', `${(stats.lightTop * 100).toFixed(0)}%`);

  const at = [PHONE.viewport.width / 2, PHONE.viewport.height * 0.66];
  await touch(cdp, 'touchStart', ...at);
  await sleep(60);
  await touch(cdp, 'touchEnd');
  now = await waitFor(page, 'the run to start', (s) => s.playerState === 1, 5000).catch((e) => e);
  check(!(now instanceof Error), 'a tap starts the run', now instanceof Error ? now.message : '');
  const soundAfter = await page.evaluate(() => window.ringfall.sound());
  check(soundAfter.playing > 0, 'music and effects are playing', `${soundAfter.playing} voices`);

  now = await holdUntilRingsBreak(page, async () => touch(cdp, 'touchStart', ...at), async () => {
    await page.screenshot({path: path.join(options.shots, 'playing.png')});
    await touch(cdp, 'touchEnd');
  });
  check(now.broken > 0 && now.score > 0, 'a held touch breaks rings', `${now.broken} broken, score ${now.score}`);
  const vibrations = await page.evaluate(() => window.vibrations.length);
  check(now.haptics > 0 && vibrations > 0, 'the phone vibrates', `${now.haptics} impulses, ${vibrations} vibrations`);

  // Another tab in front hides this one: the game pauses and stores its preferences.
  const other = await browser.newPage();
  await other.bringToFront();
  const paused = await waitFor(page, 'the pause', (s) => s.hidden, 5000).catch(() => null);
  check(paused !== null, 'hiding the page pauses the game');
  await sleep(600);
  const later = await state(page);
  check(paused && later.frame === paused.frame, 'no frames run while the page is hidden', `${paused?.frame} -> ${later.frame}`);
  const stored = JSON.parse(await page.evaluate((key) => localStorage.getItem(key), PREFS_KEY) || '{}');
  const entry = (key) => stored.entries && stored.entries[key] && stored.entries[key].value;
  check(entry('Level') === SEEDED_LEVEL && entry('Highscore') === later.highscore && later.highscore > 0,
        'the preferences are stored at the pause', `Level ${entry('Level')}, Highscore ${entry('Highscore')}`);
  check(log.lines.some((line) => line.includes('"pause_game"')), 'the analytics event of the pause is on the console');
  check((await page.evaluate(() => window.ringfall.sound())).states.every((s) => s !== 'running'),
        'the sound stops with the page');
  await page.bringToFront();
  await other.close();
  const resumed = await waitFor(page, 'the resume', (s) => !s.hidden && s.frame > later.frame, 5000).catch(() => null);
  check(resumed !== null, 'showing the page again resumes the game');

  const highscore = later.highscore;
  log.errors.length = 0;
  await page.reload();
  now = await waitForGame(page);
  check(now.level === SEEDED_LEVEL && now.highscore === highscore, 'a reload keeps "Level" and "Highscore"',
        `level ${now.level}, highscore ${now.highscore} (was ${highscore})`);
  const again = await settleServices(page, {consent: 0, adverts: 1});
  check(again.consent === 0, 'a reload keeps the consent answer (no form)', JSON.stringify(again));
  check(log.errors.length === 0, 'the reload shows no console error', log.errors.join(' | '));
  const controlled = await page.evaluate(async () => {
    await navigator.serviceWorker.ready;
    return navigator.serviceWorker.controller !== null;
  });
  check(controlled, 'the service worker controls the page after the first visit');
  return {page, highscore};
}

// A desktop with a mouse: a click starts the run and a held button breaks rings.
async function mouseRun(browser, url) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({width: 540, height: 800});
  const log = watchConsole(page);
  await page.goto(url);
  await waitForGame(page);
  await settleServices(page, {consent: 1, adverts: 1});
  await page.mouse.move(270, 540);
  await page.mouse.down();
  await sleep(60);
  await page.mouse.up();
  const started = await waitFor(page, 'the run', (s) => s.playerState === 1, 5000).catch(() => null);
  check(started !== null, 'a mouse click starts the run');
  const now = await holdUntilRingsBreak(page, () => page.mouse.down(), () => page.mouse.up());
  check(now.broken > 0, 'a held mouse button breaks rings', `${now.broken} broken`);
  check(log.errors.length === 0, 'the desktop page shows no console error', log.errors.join(' | '));
  await context.close();
}

// What a player sees when the game cannot run: a message in place of the game, not a blank page.
async function failureRuns(browser, url) {
  const cases = [
    {what: 'without WebGL 2 the page says so', expect: /needs WebGL 2/,
     prepare: (page) => page.evaluateOnNewDocument(() => {
       const getContext = HTMLCanvasElement.prototype.getContext;
       HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
         return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
       };
     })},
    {what: 'a module that fails to download is reported', expect: /could not be (loaded|downloaded)|stopped/,
     prepare: async (page) => {
       await page.setRequestInterception(true);
       page.on('request', (request) => request.url().endsWith('.wasm') ? request.abort() : request.continue());
     }},
  ];
  for (const {what, expect, prepare} of cases) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await prepare(page);
    await page.goto(url);
    const text = await page.waitForFunction((pattern) => {
      const status = document.getElementById('status');
      return !status.hidden && new RegExp(pattern).test(status.textContent) && status.textContent;
    }, {timeout: 20000}, expect.source).then((handle) => handle.jsonValue(), () => null);
    check(text !== null, what, text || 'no message');
    await context.close();
  }
}

async function offlineRun(page, server, highscore) {
  server.kill();
  await new Promise((resolve) => server.once('exit', resolve));
  const response = await page.reload();
  check(response && response.fromServiceWorker(), 'with the server gone the page comes from the service worker');
  const now = await waitForGame(page).catch((e) => e);
  check(!(now instanceof Error) && now.level === SEEDED_LEVEL && now.highscore === highscore,
        'the game runs offline with its progress', now instanceof Error ? now.message : `level ${now.level}`);
  await page.screenshot({path: path.join(options.shots, 'offline.png')});
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'ringfall-chromium-'));
const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--disable-gpu', '--disable-quic',
              '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const {server, url} = await startServer(options.site);
server.removeAllListeners('exit');
const browser = await puppeteer.launch({executablePath: options.chromium, headless: true, userDataDir: profile, args});
try {
  const {page, highscore} = await phoneRun(browser, url);
  await mouseRun(browser, url);
  await failureRuns(browser, url);
  await offlineRun(page, server, highscore);
} catch (error) {
  check(false, 'the browser test ran to the end', error.stack || String(error));
} finally {
  await browser.close();
  server.kill();
  fs.rmSync(profile, {recursive: true, force: true});
}
console.log(failures === 0 ? 'browser test: all checks passed' : `browser test: ${failures} check(s) failed`);
console.log(`screenshots in ${options.shots}`);
process.exit(failures === 0 ? 0 : 1);

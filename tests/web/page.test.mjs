// The game's web page in headless Chromium, played as a family would: the
// language, a tap on Scan, the start card held up to the phone's (fake)
// camera, the whale, Take, and after a reload the progress still there.
// Without a camera the page's card tray stands in for it.
//
// Needs the web build (build/web: site/ and web-tests/start-card.y4m) and
// chromium on PATH. Nothing waits a fixed time: every step waits for what a
// player would see, with room for a loaded machine. To run it alone:
//   node --test tests/web/page.test.mjs
// (KELVORN_WEB_BUILD=DIR for another build, KELVORN_WEB_SHOTS=DIR for the
// screenshots, by default build/web/screenshots/page).

import assert from 'node:assert/strict';
import { existsSync, mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { buildDir, chromiumVersion, findChromium, launch, serve } from './browser.mjs';

const site = path.join(buildDir, 'site');
const cardVideo = path.join(buildDir, 'web-tests/start-card.y4m');
const shots = process.env.KELVORN_WEB_SHOTS || path.join(buildDir, 'screenshots/page');
const stepTimeout = 120_000;  // a whole step on a machine shared by several builds
const rerun = 'node --test tests/web/page.test.mjs';

const english = {
  name: 'English', button: 'English', scan: 'Scan', take: 'Take', score: 'Score', whale: 'Blue whale',
  inProgress: 'Game in progress!', refused: 'The game may not use the camera.', missing: 'No camera was found.',
  startCard: 'START',
};
const polish = {
  name: 'Polish', button: 'Polski', scan: 'Skanuj', take: 'Weź', score: 'Wynik', whale: 'Płetwal błękitny',
  inProgress: 'Gra trwa!', refused: 'Gra nie może użyć aparatu.', missing: 'Nie znaleziono aparatu.',
  startCard: 'START',
};

const ready = existsSync(path.join(site, 'index.html')) && existsSync(cardVideo) && findChromium();
let server, withCamera, withoutCamera;

before(async () => {
  if (!ready) return;
  mkdirSync(shots, { recursive: true });
  server = await serve(site);
  withCamera = await launch({ camera: cardVideo });
  withoutCamera = await launch();
});
after(async () => {
  await withCamera?.close();
  await withoutCamera?.close();
  await server?.close();
});

// A phone-sized page; its console is kept for the failure report.
async function openPage(browser, { camera }) {
  const context = await browser.newContext({
    viewport: { width: 412, height: 915 }, deviceScaleFactor: 2, hasTouch: true, isMobile: true,
    permissions: camera ? ['camera'] : [],
  });
  const page = await context.newPage();
  const log = [];
  page.on('console', (m) => log.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => log.push(`page error: ${e.message}`));
  page.kelvornLog = log;
  await page.goto(server.url);
  return page;
}

// Waits for fn(arg) in the page to be truthy; a time-out says what was
// awaited, what the player saw and what the page logged.
async function waitFor(page, what, fn, arg) {
  try {
    const handle = await page.waitForFunction(fn, arg, { timeout: stepTimeout, polling: 100 });
    return await handle.jsonValue();
  } catch (e) {
    let seen = 'nothing';
    try {
      seen = JSON.stringify(await page.evaluate(() => window.kelvornPage && kelvornPage.ready && kelvornPage.inspect()));
    } catch {
      // the page is gone
    }
    throw new Error(`waiting for ${what}: ${e.message.split('\n')[0]}\n  the player saw: ${seen}\n` +
                    `  the page logged:\n    ${page.kelvornLog.slice(-40).join('\n    ')}\n  to run again: ${rerun}`);
  }
}

// Waits for a line of the page's console holding text.
async function waitForLog(page, text) {
  const until = Date.now() + stepTimeout;
  while (!page.kelvornLog.some((l) => l.includes(text))) {
    if (Date.now() > until)
      throw new Error(`waiting for "${text}" in the page's console; it logged:\n    ${page.kelvornLog.slice(-40).join('\n    ')}\n  to run again: ${rerun}`);
    await page.waitForTimeout(100);
  }
}

const started = (page) => waitFor(page, 'the game to start', () => window.kelvornPage && (kelvornPage.ready || kelvornPage.failed));
const onScreen = (page, screen) =>
  waitFor(page, `the screen ${screen}`, (s) => kelvornPage.inspect().screen === s && kelvornPage.inspect(), screen);

// A finger's tap on the game's button of that name or label, once it is
// there and has come to rest (buttons slide in).
async function tap(page, button) {
  const at = await waitFor(page, `a button "${button}" at rest`, (b) => {
    const p = kelvornPage.findButton(b);
    const key = p ? `${b}@${p.x.toFixed(1)},${p.y.toFixed(1)}` : null;
    const still = key !== null && window.kelvornTestLastButton === key;
    window.kelvornTestLastButton = key;
    return still ? p : null;
  }, button);
  await page.touchscreen.tap(at.x, at.y);
}

// How many different colours the canvas shows on a coarse grid: a page
// that draws nothing, or only one colour, shows one or two.
const colours = (page) => page.evaluate(() => {
  const c = document.getElementById('screen');
  const copy = document.createElement('canvas');
  copy.width = c.width;
  copy.height = c.height;
  const g = copy.getContext('2d');
  g.drawImage(c, 0, 0);
  const seen = new Set();
  for (let y = 5; y < c.height; y += Math.floor(c.height / 40))
    for (let x = 5; x < c.width; x += Math.floor(c.width / 20)) seen.add(g.getImageData(x, y, 1, 1).data.join(','));
  return seen.size;
});

// The share of a button's pixels that are not its fill colour: its label,
// drawn. A button whose text is not drawn (no font) is one plain colour.
const inkIn = (page, at) => page.evaluate((b) => {
  const c = document.getElementById('screen'), r = c.getBoundingClientRect();
  const sx = c.width / r.width, sy = c.height / r.height;
  const x = Math.round((b.x - b.width / 2 - r.left) * sx), y = Math.round((b.y - b.height / 2 - r.top) * sy);
  const w = Math.max(1, Math.round(b.width * sx)), h = Math.max(1, Math.round(b.height * sy));
  const copy = document.createElement('canvas');
  copy.width = c.width;
  copy.height = c.height;
  const g = copy.getContext('2d');
  g.drawImage(c, 0, 0);
  // The middle of the button, clear of its border and rounded corners.
  const px = g.getImageData(x + Math.floor(w / 8), y + Math.floor(h / 8), Math.max(1, w - Math.floor(w / 4)),
                            Math.max(1, h - Math.floor(h / 4))).data;
  const counts = new Map();
  for (let i = 0; i < px.length; i += 4) {
    const k = (px[i] >> 4) + ',' + (px[i + 1] >> 4) + ',' + (px[i + 2] >> 4);
    counts.set(k, (counts.get(k) || 0) + 1);
  }
  const fill = Math.max(...counts.values());
  return 1 - fill / (px.length / 4);
}, at);

async function labelDrawn(page, button) {
  const at = await waitFor(page, `a button "${button}"`, (b) => kelvornPage.findButton(b), button);
  const ink = await inkIn(page, at);
  assert.ok(ink > 0.02, `the label of "${button}" is drawn on the canvas (${(ink * 100).toFixed(1)}% of it is not the fill)`);
}

const shot = (page, name) => page.screenshot({ path: path.join(shots, name) });

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.floor(s.length / 2)] : NaN;
};

describe('the web page', { skip: ready ? false : 'no web build or no chromium on PATH' }, () => {
  for (const lang of [english, polish]) {
    test(`${lang.name}: the start card read by the camera meets the whale, and a reload keeps the game`, { timeout: 900_000 }, async (t) => {
      t.diagnostic(chromiumVersion());
      const page = await openPage(withCamera.browser, { camera: true });
      await started(page);
      assert.equal(await page.evaluate(() => kelvornPage.failed), null);
      assert.equal(await page.evaluate(() => crossOriginIsolated), true, 'the decode workers need an isolated page');
      await onScreen(page, 'LanguageSelectionScreen');
      assert.ok(await colours(page) > 10, 'the language screen is drawn on the canvas');
      await labelDrawn(page, lang.button);
      await shot(page, `${lang.name}-1-language.png`);

      await tap(page, lang.button);
      const main = await onScreen(page, 'MainScreenController');
      assert.equal(main.language, lang.name);
      await tap(page, 'InfoBackButton');  // a first start shows the instructions
      await waitForLog(page, `Video: playing intro_${lang.name}.mp4`);  // then the intro, decoded in the page
      await tap(page, lang.scan);
      await onScreen(page, 'ScanQrScreen');
      await waitFor(page, 'the camera\'s first picture', () => kelvornPage.camera.copies > 0);
      await shot(page, `${lang.name}-2-scan.png`);

      // The fake camera films the printed start card: the game reads it.
      await onScreen(page, 'SeeIn2dScreen');
      const scanTimes = await page.evaluate(() => kelvornPage.frameTimes());
      await labelDrawn(page, lang.take);
      await shot(page, `${lang.name}-3-whale.png`);
      await tap(page, lang.take);
      const animal = await onScreen(page, 'AnimalScreenController');
      assert.ok(animal.texts.some((s) => s.includes(lang.whale)), `the animal screen names the whale: ${animal.texts}`);
      // The game's voices and music went out through Web Audio, every sound decoded.
      assert.ok(await page.evaluate(() => kelvornPage.audio.started) > 0, 'sounds were played');
      assert.deepEqual(page.kelvornLog.filter((l) => l.includes('cannot decode')), []);
      t.diagnostic(`frame time (step and canvas) up to the whale: median ${median(scanTimes).toFixed(1)} ms, ` +
                   `slowest ${Math.max(...scanTimes).toFixed(1)} ms over ${scanTimes.length} frames`);

      // Stored by the page's periodic write to IndexedDB: two writes later
      // one has begun after the whale was taken.
      const syncs = await page.evaluate(() => kelvornPage.syncs);
      await waitFor(page, 'the progress written to the browser', (n) => kelvornPage.syncs >= n + 2, syncs);
      await page.reload();
      await started(page);
      await onScreen(page, 'LanguageSelectionScreen');
      await tap(page, lang.button);
      await onScreen(page, 'MainScreenController');
      await tap(page, lang.score);  // no instructions on a second start: the score button is not covered
      const score = await onScreen(page, 'ScoreScreenController');
      assert.ok(score.texts.includes(lang.inProgress), `the game goes on after the reload: ${score.texts}`);
      assert.ok(score.texts.some((s) => s.includes('1 / 26')), `the whale is still collected: ${score.texts}`);
      await shot(page, `${lang.name}-4-after-reload.png`);
      await page.context().close();
    });
  }

  test('a second tab of the game says it is open elsewhere and leaves the progress alone', { timeout: 900_000 }, async () => {
    const first = await openPage(withoutCamera.browser, { camera: false });
    await started(first);
    assert.equal(await first.evaluate(() => kelvornPage.failed), null);
    const second = await first.context().newPage();
    second.kelvornLog = [];
    await second.goto(server.url);
    await started(second);
    assert.equal(await second.evaluate(() => kelvornPage.ready), false);
    const says = await second.locator('#loading-label').innerText();
    assert.match(says, /already open in another tab/);
    assert.match(says, /już otwarta w innej karcie/);
    await shot(second, 'second-tab.png');
    // Closing the first lets a new tab play.
    await first.close();
    const third = await second.context().newPage();
    third.kelvornLog = [];
    await third.goto(server.url);
    await started(third);
    assert.equal(await third.evaluate(() => kelvornPage.failed), null);
    await second.context().close();
  });

  // A camera the player refused, and a phone with none: the same tray.
  const noCamera = [
    { lang: english, camera: true, permissions: false, says: english.refused, why: 'refused' },
    { lang: polish, camera: false, permissions: true, says: polish.missing, why: 'missing' },
  ];
  for (const c of noCamera) {
    test(`${c.lang.name}: a ${c.why} camera says so, and a card from the tray meets the whale`, { timeout: 900_000 }, async (t) => {
      const browser = c.camera ? withCamera.browser : withoutCamera.browser;
      const page = await openPage(browser, { camera: c.permissions });
      await started(page);
      await onScreen(page, 'LanguageSelectionScreen');
      await tap(page, c.lang.button);
      await onScreen(page, 'MainScreenController');
      await tap(page, 'InfoBackButton');
      await tap(page, c.lang.scan);
      await onScreen(page, 'ScanQrScreen');
      await waitFor(page, 'the card tray', () => !document.getElementById('tray').hidden);
      const tray = await page.locator('#tray').innerText();
      assert.ok(tray.includes(c.says), `the tray says why: ${tray}`);
      await shot(page, `${c.lang.name}-5-no-camera-${c.why}.png`);
      // The decoder samples the empty table every 15th frame on a worker;
      // the frames meanwhile are the figure that shows whether it blocks them.
      const from = await page.evaluate(() => kelvornPage.frames());
      await waitFor(page, '180 frames of scanning', (n) => kelvornPage.frames() >= n + 180, from);
      const times = (await page.evaluate(() => kelvornPage.frameTimes())).slice(-180).sort((a, b) => a - b);
      t.diagnostic(`frame time while scanning: median ${median(times).toFixed(1)} ms, ` +
                   `95th percentile ${times[Math.floor(times.length * 0.95)].toFixed(1)} ms, slowest ${times[times.length - 1].toFixed(1)} ms`);
      assert.equal(await page.evaluate(() => kelvornPage.inspect().screen), 'ScanQrScreen', 'nothing is read before a card is held up');

      const card = page.locator('#tray .tray-cards button', { hasText: c.lang.startCard }).first();
      const box = await card.boundingBox();
      await page.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
      await onScreen(page, 'SeeIn2dScreen');
      await waitFor(page, 'the tray to go with the scan screen', () => document.getElementById('tray').hidden);
      await page.context().close();
    });
  }
});

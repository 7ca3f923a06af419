// Plays the web build in Debian's Chromium (headless, WebGL on SwiftShader)
// through the browser's own touch, key and page events, and writes what it
// saw for browser_test.py to judge: dumps, screenshots, the page's mapping
// from design points to page points, storage values and notices.
//
//   node browser_session.mjs --url URL --out DIR [--chromium PATH] [--seed N]
//   node browser_session.mjs --url URL --out DIR --figures   (timings only)
//
// Only ever opens the address it is given (the test serves on 127.0.0.1).
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import path from 'node:path';

function args() {
  const a = { seed: 7, figures: false, chromium: process.env.MORLO_CHROMIUM || '' };
  const argv = process.argv.slice(2);
  for (let i = 0; i < argv.length; ++i) {
    const k = argv[i];
    if (k === '--figures') a.figures = true;
    else if (['--url', '--out', '--chromium', '--seed'].includes(k) && i + 1 < argv.length) a[k.slice(2)] = argv[++i];
    else throw new Error(`unknown argument ${k}`);
  }
  if (!a.url || !a.out) throw new Error('--url and --out are needed');
  if (!a.chromium) {
    try {
      a.chromium = execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'])
        .toString().trim();
    } catch {
      throw new Error('no chromium on PATH (tools/setup.sh installs it), or set MORLO_CHROMIUM');
    }
  }
  return a;
}

const opt = args();
const facts = {};
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
const SMALL = { viewport: { width: 360, height: 740 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// A store after a first run, so no tutorial covers the board.
function playedStore() {
  const s = { first: false, high_score: 0, gold_num: 10, item1_num: 0, item2_num: 0, item3_num: 0,
    life_now: 5, level_now: 1, music_on: true, sound_on: true, double_on: false, time_last: 1.0,
    issave: false, is_patterns_guided: true, is_tribble_guided: true };
  for (let n = 1001; n <= 1100; ++n) s[String(n)] = 1000;
  return s;
}

// Puts `text` under the store's key once per tab: a reload keeps what the game wrote.
function seedStore(context, text) {
  return context.addInitScript((t) => {
    if (!sessionStorage.getItem('morlo-test-seeded')) {
      localStorage.setItem('morlo.store', t);
      sessionStorage.setItem('morlo-test-seeded', '1');
    }
  }, text);
}

// Playwright gives each launch a fresh, empty profile of its own.
const browser = await chromium.launch({
  executablePath: opt.chromium,
  headless: true,
  args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
});

// Headless Chromium lets any page play sound; a phone keeps a new audio
// context suspended until the player touches the page. This makes every
// context start suspended, as on a phone, so only the page's own resume on
// the first touch can start the sound.
function phoneAudioPolicy(context) {
  return context.addInitScript(() => {
    const Real = window.AudioContext;
    if (!Real) return;
    window.AudioContext = class extends Real {
      constructor(...a) {
        super(...a);
        this.suspend();
      }
    };
  });
}
const pageUrl = `${opt.url}?seed=${opt.seed}`;
const logs = [];

async function open(device, storeText) {
  const context = await browser.newContext(device);
  if (storeText !== undefined) await seedStore(context, storeText);
  const page = await context.newPage();
  page.on('console', (m) => logs.push(`${m.type()}: ${m.text()}`));
  page.on('pageerror', (e) => logs.push(`pageerror: ${e.message}`));
  return { context, page };
}

async function ready(page) {
  await page.waitForFunction(() => document.documentElement.getAttribute('data-morlo') === 'ready', null,
    { timeout: 60000 });
}

async function dump(page) {
  return JSON.parse(await page.evaluate(() => window.morlo.dump()));
}

// Waits until the game's own clock has run `seconds` past now.
async function gameWait(page, seconds) {
  const t = (await dump(page)).time;
  await page.waitForFunction((until) => JSON.parse(window.morlo.dump()).time >= until, t + seconds,
    { timeout: 60000, polling: 50 });
}

async function touch(page, x, y) {
  await page.touchscreen.tap(x, y);
}

async function press(page, nodePath) {
  const p = await page.evaluate((n) => window.morlo.locate(n), nodePath);
  if (!p) throw new Error(`no shown node ${nodePath} to touch`);
  await touch(page, p.x, p.y);
}

// The design-to-page mapping, as three points: it is affine.
async function mapping(page) {
  return page.evaluate(() => ({
    o: window.morlo.toPage(0, 0), x: window.morlo.toPage(1000, 0), y: window.morlo.toPage(0, 1000),
    canvas: (() => { const r = document.getElementById('canvas').getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height }; })(),
    viewport: { width: document.documentElement.clientWidth, height: document.documentElement.clientHeight },
    dpr: window.devicePixelRatio,
  }));
}

async function shot(page, name) {
  const file = path.join(opt.out, name + '.png');
  await page.screenshot({ path: file });
  return file;
}

function layerOffset(scene) {
  const walk = (n, x, y) => {
    if (n.name === 'gamelayer') return [x + n.x, y + n.y];
    for (const c of n.children) {
      const f = walk(c, x + n.x, y + n.y);
      if (f) return f;
    }
    return null;
  };
  return walk(scene, 0, 0);
}

// A group of 2..4 blocks of one colour: a plain clear, no pattern.
function pickGroup(board) {
  const at = new Map(board.map((b) => [`${b.col},${b.row}`, b]));
  const seen = new Set();
  for (const b of board) {
    const key = `${b.col},${b.row}`;
    if (seen.has(key)) continue;
    const group = [];
    const todo = [b];
    seen.add(key);
    while (todo.length) {
      const c = todo.pop();
      group.push(c);
      for (const [dc, dr] of [[1, 0], [-1, 0], [0, 1], [0, -1]]) {
        const k = `${c.col + dc},${c.row + dr}`;
        const n = at.get(k);
        if (n && !seen.has(k) && n.colour === b.colour) {
          seen.add(k);
          todo.push(n);
        }
      }
    }
    if (group.length >= 2 && group.length <= 4) return { block: b, size: group.length };
  }
  return null;
}

async function tapBlock(page, d, block) {
  const [ox, oy] = layerOffset(d.scene);
  const p = await page.evaluate(([x, y]) => window.morlo.toPage(x, y), [ox + block.x, oy + block.y]);
  await touch(page, p.x, p.y);
}

async function setHidden(page, hidden) {
  await page.evaluate((h) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

async function figures() {
  // Navigation to the first drawn frame, three fresh loads.
  facts.firstFrameMs = [];
  for (let i = 0; i < 3; ++i) {
    const { context, page } = await open(PHONE, JSON.stringify(playedStore()));
    await page.goto(pageUrl);
    await ready(page);
    facts.firstFrameMs.push(await page.evaluate(() => window.morlo.firstFrameMs));
    if (i < 2) {
      await context.close();
      continue;
    }
    // Frame work while blocks fall: a clear, then the next second and a half.
    await press(page, 'btn_start');
    await gameWait(page, 3);
    const d = await dump(page);
    const g = pickGroup(d.game.board);
    const before = await page.evaluate(() => ({ ...window.morlo.frameCosts(), at: performance.now() }));
    await tapBlock(page, d, g.block);
    await gameWait(page, 1.5);
    const after = await page.evaluate(() => ({ ...window.morlo.frameCosts(), at: performance.now() }));
    // WebGL hands its work to the browser's GPU side: the frames drawn in
    // that time tell what the page's own timing cannot.
    facts.fallingIntervalMs = (after.at - before.at) / Math.max(1, after.drawn - before.drawn);
    const n = Math.min(after.drawn - before.drawn, after.costs.length);
    facts.fallingCosts = after.costs.slice(after.costs.length - n);
    facts.settled = before.costs;
    await context.close();
  }
}

async function play() {
  // --- a phone: start, a clear, hidden and shown, leave, reload, continue ---
  {
    const { context, page } = await open(PHONE, JSON.stringify(playedStore()));
    await phoneAudioPolicy(context);
    await page.goto(pageUrl);
    await ready(page);
    facts.firstFrameMs = await page.evaluate(() => window.morlo.firstFrameMs);
    await gameWait(page, 0.5);
    facts.soundBefore = await page.evaluate(() => window.morlo.sound());
    await press(page, 'btn_start');
    await gameWait(page, 3);
    facts.soundAfter = await page.evaluate(() => window.morlo.sound());
    const dealt = await dump(page);
    facts.dealt = { dump: dealt, shot: await shot(page, 'dealt'), map: await mapping(page) };

    const g = pickGroup(dealt.game.board);
    if (!g) throw new Error('no group of 2 to 4 blocks on the dealt board');
    facts.group = g;
    await tapBlock(page, dealt, g.block);
    await gameWait(page, 3);
    facts.cleared = { dump: await dump(page), shot: await shot(page, 'cleared'), map: await mapping(page) };

    await setHidden(page, true);
    const hiddenAt = await dump(page);
    await page.waitForTimeout(700);
    const stillHidden = await dump(page);
    await setHidden(page, false);
    await gameWait(page, 0.2);
    const shown = await dump(page);
    facts.hidden = { at: hiddenAt.time, later: stillHidden.time, shown: shown.time, analytics: shown.analytics };

    // Only the first finger is the touch: with one finger resting on the
    // sky, a second finger's tap on a group clears nothing; a group touched
    // by the first finger and then cancelled (touchcancel) clears nothing
    // either.
    {
      const cdp = await page.context().newCDPSession(page);
      const d = await dump(page);
      const g2 = pickGroup(d.game.board);
      const [ox, oy] = layerOffset(d.scene);
      const at = await page.evaluate(([x, y]) => window.morlo.toPage(x, y), [ox + g2.block.x, oy + g2.block.y]);
      const touchSeq = [
        ['touchStart', [[60, 200, 1]]],
        ['touchStart', [[60, 200, 1], [at.x, at.y, 2]]],
        ['touchEnd', [[60, 200, 1]]],
        ['touchEnd', []],
        ['touchStart', [[at.x, at.y, 3]]],
        ['touchCancel', []],
      ];
      for (const [type, pts] of touchSeq) {
        await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: pts.map(([x, y, id]) => ({ x, y, id })) });
        await gameWait(page, 0.1);
      }
      await gameWait(page, 1);
      facts.otherFingers = await dump(page);
      // The same group, touched by a first finger: it clears.
      await touch(page, at.x, at.y);
      await gameWait(page, 3);
      facts.secondClear = { dump: await dump(page), size: g2.size };
    }

    // The page itself does not move: a drag and a pinch over the canvas
    // neither scroll nor zoom it, and it offers no menu or selection.
    const cdp = await page.context().newCDPSession(page);
    // (In the sky between the head bar and the pattern bar: nothing to touch there.)
    for (const [type, pts] of [['touchStart', [[60, 200], [250, 200]]],
      ['touchMove', [[80, 180], [330, 150]]], ['touchEnd', []]]) {
      await cdp.send('Input.dispatchTouchEvent', { type, touchPoints: pts.map(([x, y], id) => ({ x, y, id })) });
    }
    await gameWait(page, 0.2);
    facts.still = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      const menu = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      c.dispatchEvent(menu);
      const select = new Event('selectstart', { bubbles: true, cancelable: true });
      c.dispatchEvent(select);
      return { scrollX: window.scrollX, scrollY: window.scrollY, zoom: window.visualViewport.scale,
        touchAction: getComputedStyle(c).touchAction, menuRefused: menu.defaultPrevented,
        selectRefused: select.defaultPrevented, userSelect: getComputedStyle(document.body).userSelect };
    });
    facts.afterPinch = await dump(page);

    await press(page, 'Panel_1/btn_settings');
    await gameWait(page, 1);
    facts.left = { dump: await dump(page), storage: await page.evaluate(() => localStorage.getItem('morlo.store')) };

    await page.reload();
    await ready(page);
    facts.reloaded = await dump(page);
    await press(page, 'btn_goon');
    // Past the level banner and its light over the board.
    await gameWait(page, 3);
    facts.continued = { dump: await dump(page), shot: await shot(page, 'continued'), map: await mapping(page) };
  }

  // --- a smaller phone shows the whole board, also after turning sideways ---
  {
    const { page } = await open(SMALL, JSON.stringify(playedStore()));
    await page.goto(pageUrl);
    await ready(page);
    await press(page, 'btn_start');
    await gameWait(page, 3);
    facts.small = { dump: await dump(page), shot: await shot(page, 'small'), map: await mapping(page) };
    // The browser takes the WebGL context away and gives it back: the board is drawn again.
    await page.evaluate(() => {
      const ext = document.getElementById('canvas').getContext('webgl').getExtension('WEBGL_lose_context');
      ext.loseContext();
      return new Promise((done) => setTimeout(() => { ext.restoreContext(); done(); }, 200));
    });
    await gameWait(page, 0.5);
    facts.restored = { dump: await dump(page), shot: await shot(page, 'restored'), map: await mapping(page) };
    await page.setViewportSize({ width: 740, height: 360 });
    await gameWait(page, 0.3);
    facts.turned = { dump: await dump(page), shot: await shot(page, 'turned'), map: await mapping(page) };
    // Back on the menu, Escape is the phone's Back key: the game asks the host to exit.
    await page.setViewportSize({ width: 360, height: 740 });
    await gameWait(page, 0.2);
    await press(page, 'Panel_1/btn_settings');
    await gameWait(page, 1);
    await page.keyboard.press('Escape');
    await gameWait(page, 0.2);
    facts.escape = (await dump(page)).host;
  }

  // --- a desktop browser: a portrait column in a wide window, played with the mouse ---
  {
    const { page } = await open({ viewport: { width: 1280, height: 800 } }, JSON.stringify(playedStore()));
    await page.goto(pageUrl);
    await ready(page);
    const p = await page.evaluate(() => window.morlo.locate('btn_start'));
    await page.mouse.click(p.x, p.y);
    await gameWait(page, 3);
    facts.desktop = { dump: await dump(page), shot: await shot(page, 'desktop'), map: await mapping(page) };
  }

  // --- a corrupt stored value is set aside, the game starts afresh ---
  {
    const text = '{"gold_num": 99, "first": fal';
    const { page } = await open(PHONE, text);
    await page.goto(pageUrl);
    await ready(page);
    facts.corrupt = {
      written: text,
      store: await page.evaluate(() => localStorage.getItem('morlo.store')),
      aside: await page.evaluate(() => localStorage.getItem('morlo.store.corrupt')),
      dump: await dump(page),
    };
  }

  // --- no WebGL: one clear line on the page ---
  {
    const { context, page } = await open(PHONE);
    await context.addInitScript(() => {
      const get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        if (String(kind).includes('webgl')) return null;
        return get.call(this, kind, ...rest);
      };
    });
    await page.goto(pageUrl);
    await page.waitForFunction(() => {
      const n = document.getElementById('notice');
      return n && !n.hidden && !n.textContent.startsWith('Loading');
    }, null, { timeout: 60000 });
    facts.noWebgl = await page.evaluate(() => document.getElementById('notice').textContent);
  }
}

let status = 0;
try {
  if (opt.figures) await figures();
  else await play();
} catch (e) {
  facts.error = String(e && e.stack || e);
  status = 1;
} finally {
  facts.logs = logs;
  writeFileSync(path.join(opt.out, 'facts.json'), JSON.stringify(facts));
  await browser.close();
}
process.exit(status);

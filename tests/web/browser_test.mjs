// The web version of the game in headless Chromium, against the desktop program: the page loads
// and shows the main menu, a whole game against the computer is played by clicks on the canvas,
// and the same scenes (menu, a game in progress, a won game with its line and overlay, the exit
// question) look as the desktop program's offscreen pictures of them, in both themes and both
// languages. Also: the browser's back button and Escape as the back key, touches, the page
// hidden and shown, the effects heard, a high-density screen, and the game's end.
//
// node browser_test.mjs --page DIR --program TRELLINE --server TRELLINE_SERVER --npm-dir DIR
//                       [--shots DIR] [--chromium PATH]
// DIR of --page holds trelline.html (the web preset's build/web/host). Exits with 77 (skipped)
// when the page, the programs, the browser or playwright-core (installed by npm into the folder
// of --npm-dir from this folder's package.json) are missing. The pictures of every
// comparison are written to --shots (browser, desktop and a difference picture).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

import { CLEAR_DIFFERENCE, comparePictures } from './compare.mjs';
import { GamePage } from './game_page.mjs';
import { decodePng, encodePng } from './png.mjs';
import { desktopShot, startRoomServer } from './processes.mjs';
import { serveFolder } from './static_server.mjs';

const SKIPPED = 77;

function option(name, fallback) {
  const at = process.argv.indexOf(`--${name}`);
  return at > 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}

const pageDir = option('page');
const program = option('program');
const serverProgram = option('server');
const npmDir = option('npm-dir');
const shotsDir = option('shots', path.join(process.cwd(), 'web-shots'));
const chromiumPath = option('chromium', '/usr/bin/chromium');

function skip(why) {
  console.log(`skipped: ${why}`);
  process.exit(SKIPPED);
}
if (!pageDir || !fs.existsSync(path.join(pageDir, 'trelline.html'))) {
  skip(`no web build at ${pageDir} (cmake --preset web && cmake --build build/web)`);
}
for (const [what, file] of [['the desktop program', program], ['the room server', serverProgram],
                            ['Chromium', chromiumPath]]) {
  if (!file || !fs.existsSync(file)) skip(`${what} is missing (${file})`);
}
let chromium;
try {
  ({ chromium } = createRequire(path.resolve(npmDir || '.', 'package.json'))('playwright-core'));
} catch (error) {
  skip(`playwright-core is not installed in ${npmDir} (scripts/web --test installs it)`);
}
fs.mkdirSync(shotsDir, { recursive: true });

// The menu's buttons and the board's cells in design points (the layouts' places).
const MENU = {
  chalk: { single: [240, 444], two: [240, 292] },
  neon: { single: [190, 434], two: [190, 302] },
};
const cell = index => [102 + 135 * (index % 3), 533 - 135 * Math.floor(index / 3)];
// A cell as a box of window pixels (top-left origin), for leaving it out of a comparison.
const cellBox = index => {
  const [x, y] = cell(index);
  return { x0: x - 60, y0: 800 - y - 60, x1: x + 60, y1: 800 - y + 60 };
};
// The share of a cell's pixels that differ clearly between two 480 x 800 pictures.
const cellChange = (a, b, index) => {
  const box = cellBox(index);
  let clear = 0;
  for (let y = box.y0; y < box.y1; ++y) {
    for (let x = box.x0; x < box.x1; ++x) {
      const i = (y * 480 + x) * 4;
      const d = Math.max(Math.abs(a.data[i] - b.data[i]), Math.abs(a.data[i + 1] - b.data[i + 1]),
                         Math.abs(a.data[i + 2] - b.data[i + 2]));
      if (d > CLEAR_DIFFERENCE) ++clear;
    }
  }
  return clear / ((box.x1 - box.x0) * (box.y1 - box.y0));
};
const PAUSE_BUTTON = { x: 240, y: 68, half: 30 };
const EXIT_YES = [145, 335];

// How close two renderings of one scene must be (compare.mjs): the mean difference per pixel
// (0..255), the share of pixels that differ clearly, and the worst 8 x 8 block. Text anti-aliasing
// and letter shapes differ between the desktop's FreeType and the browser's rasteriser, and they
// alone come to a mean near 1, under 1 % of pixels and blocks within 45; the same scene with its
// texts in the other language, or a line drawn shorter, has blocks off by 79 and more.
const LIMITS = { mean: 2, clearShare: 0.012, worstBlock: 56 };

let site;
let roomServer;
let browser;

before(async () => {
  site = await serveFolder(pageDir);
  roomServer = await startRoomServer(serverProgram);
  browser = await launchBrowser(true);
});

after(async () => {
  await browser?.close();
  await roomServer?.stop();
  await site?.close();
});

// With `autoplay`, effects play before any click, as after a person's first touch.
function launchBrowser(autoplay) {
  const args = ['--headless=new', '--no-sandbox'];
  if (autoplay) args.push('--autoplay-policy=no-user-gesture-required');
  return chromium.launch({ executablePath: chromiumPath, args });
}

// Runs `body` with the game open in a new tab of its own (480 x 800 unless `context` says
// otherwise), connected to the room server and showing its main menu; then checks that the page
// logged no error.
async function playing({ theme = 'chalk', lang = 'en', context = {}, on = browser }, body) {
  const tab = await on.newContext({ viewport: { width: 480, height: 800 }, deviceScaleFactor: 1, ...context });
  try {
    const game = await GamePage.open(tab, site.url, { theme, lang, server: roomServer.url });
    await game.waitForLog(/connected to the room server/);
    await game.waitQuiet();
    await body(game);
    const errors = game.log.filter(line => /\[error\]|page error|Uncaught/.test(line));
    assert.deepEqual(errors, [], game.log.join('\n'));
  } finally {
    await tab.close();
  }
}

// The desktop program's picture of a scene, with the room server reached before the picture was
// taken (the menu shows it). A slow start gets more frames, up to a generous deadline.
async function desktopPicture({ theme, lang, steps = '', frames, name }) {
  for (let attempt = 0, more = frames; attempt < 4; ++attempt, more *= 2) {
    const run = await desktopShot(program, { theme, lang, server: roomServer.url, steps, frames: more, name });
    assert.equal(run.status, 0, run.log);
    assert.doesNotMatch(run.log, /\[error\]|steps were not reached/, run.log);
    const connected = run.log.indexOf('connected to the room server');
    const saved = run.log.indexOf('saved frame');
    if (connected >= 0 && connected < saved) return fs.readFileSync(run.png);
  }
  throw new Error('the desktop program never reached the room server');
}

// Compares the browser's and the desktop's pictures (leaving out the `ignore` boxes), keeps all
// three pictures, and checks the limits.
function assertLooksTheSame(name, browserPng, desktopPng, ignore = []) {
  const result = comparePictures(decodePng(browserPng), decodePng(desktopPng), ignore);
  fs.writeFileSync(path.join(shotsDir, `${name}.browser.png`), browserPng);
  fs.writeFileSync(path.join(shotsDir, `${name}.desktop.png`), desktopPng);
  if (result.diff) fs.writeFileSync(path.join(shotsDir, `${name}.difference.png`), encodePng(result.diff));
  const summary = `${name}: mean difference ${result.mean.toFixed(2)}, ` +
                  `${(100 * result.clearShare).toFixed(2)} % of the pixels clearly different, ` +
                  `worst block ${result.worstBlock.toFixed(1)}`;
  console.log(summary);
  assert.ok(result.sameSize, `${name}: the pictures differ in size`);
  assert.ok(result.mean < LIMITS.mean && result.clearShare < LIMITS.clearShare &&
            result.worstBlock < LIMITS.worstBlock, summary);
}

const brightness = c => (c.r + c.g + c.b) / 3;
const cellProbes = Array.from({ length: 9 }, (_, i) => ({ x: cell(i)[0], y: cell(i)[1], half: 40 }));

// Which cells hold a piece: those whose colour moved away from the empty board's.
async function occupiedCells(game, emptyColours) {
  const now = await game.meanColours(cellProbes);
  return now.flatMap((colour, i) => {
    const was = emptyColours[i];
    const change = Math.abs(colour.r - was.r) + Math.abs(colour.g - was.g) + Math.abs(colour.b - was.b);
    return change > 24 ? [i] : [];
  });
}

// The result overlay's tint darkens the pause button.
async function overlayShown(game, pauseBefore) {
  return brightness((await game.meanColours([PAUSE_BUTTON]))[0]) < 0.75 * brightness(pauseBefore);
}

// Waits until `condition` (async) holds, polling; fails after the deadline.
async function until(game, what, condition, deadline = 30000) {
  const end = Date.now() + deadline;
  while (Date.now() < end) {
    if (await condition()) return;
    await game.page.waitForTimeout(50);
  }
  throw new Error(`${what} did not happen within ${deadline} ms:\n${game.log.slice(-20).join('\n')}`);
}

// The picture once it has stood still for a while, taken before `ends` (async) holds: the game
// shows it only briefly. Pictures are read back to back; the frame counter tells which stood
// still.
async function stillPictureBefore(game, ends, stillMs = 100, deadline = 10000) {
  const end = Date.now() + deadline;
  let last = null;
  let still = null;
  while (Date.now() < end && !(await ends())) {
    const frames = (await game.status()).framesShown;
    const shot = await game.snapshot();
    if ((await game.status()).framesShown !== frames) continue;  // drawn over while read
    if (last === null || last.frames !== frames) {
      last = { frames, since: Date.now() };
    } else if (Date.now() - last.since >= stillMs) {
      still = shot;
    }
  }
  if (still === null) throw new Error('the picture never stood still before it changed');
  return still;
}

const tapScript = (taps, start = 0.2, step = 0.6) =>
  taps.map(([x, y], i) => `${(start + step * i).toFixed(1)} tap ${x} ${y}\n`).join('');

for (const theme of ['chalk', 'neon']) {
  for (const lang of ['en', 'es']) {
    test(`the main menu (${theme}, ${lang}) looks as on the desktop`, () => playing({ theme, lang }, async game => {
      const shot = await game.snapshot();
      assert.deepEqual([shot.pixels.width, shot.pixels.height], [480, 800]);
      const desktop = await desktopPicture({ theme, lang, frames: 60, name: `menu-${theme}-${lang}` });
      assertLooksTheSame(`menu-${theme}-${lang}`, shot.png, desktop);
    }));

    test(`the exit question (${theme}, ${lang}) comes with Escape and with the browser's back button`,
         () => playing({ theme, lang }, async game => {
      await game.key('Escape');
      await game.waitQuiet();
      const byEscape = await game.snapshot();
      const desktop = await desktopPicture({ theme, lang, steps: '0.2 key back\n', frames: 60,
                                             name: `exit-${theme}-${lang}` });
      assertLooksTheSame(`exit-${theme}-${lang}`, byEscape.png, desktop);
      if (lang === 'es') {
        // The comparison sees the language: the English question is not this picture.
        const english = await desktopPicture({ theme, lang: 'en', steps: '0.2 key back\n', frames: 60,
                                               name: `exit-${theme}-en` });
        const apart = comparePictures(byEscape.pixels, decodePng(english));
        assert.ok(apart.worstBlock >= LIMITS.worstBlock, `the languages look alike: ${apart.worstBlock}`);
      }
      // The back key again takes the question away.
      await game.key('Escape');
      await game.waitQuiet();
      const menu = await game.snapshot();
      assert.ok(comparePictures(menu.pixels, byEscape.pixels).clearShare > 0.01, 'the question stayed');
      // The browser's back button asks the same, and the page stays where it is.
      const address = game.page.url();
      await game.page.goBack();
      await game.waitQuiet();
      const byBack = await game.snapshot();
      assert.equal(game.page.url(), address);
      const again = comparePictures(byBack.pixels, byEscape.pixels);
      assert.ok(again.mean < 0.5, `the back button's question differs from Escape's: ${again.mean}`);
    }));
  }
}

test('a whole game against the computer is played by clicks; a game in progress looks as on the desktop',
     () => playing({}, async game => {
  await game.tap(...MENU.chalk.single);
  await game.waitQuiet();
  const emptyBoard = await game.snapshot();
  const empty = await game.meanColours(cellProbes);
  const pauseBefore = (await game.meanColours([PAUSE_BUTTON]))[0];
  // The player's X in the centre, then the computer's answer somewhere else.
  await game.tap(...cell(4));
  await until(game, "the computer's answer", async () => (await occupiedCells(game, empty)).length === 2);
  await game.waitQuiet();
  const inProgress = await game.snapshot();
  assert.ok((await occupiedCells(game, empty)).includes(4), 'the X is not in the centre');
  // The desktop's computer answers at random too: every cell but the centre is left out of the
  // comparison, and its answer is checked on its own.
  const desktopPng = await desktopPicture({ theme: 'chalk', lang: 'en', frames: 150, name: 'game-chalk-en',
                                            steps: tapScript([MENU.chalk.single, cell(4)], 0.2, 0.3) });
  assertLooksTheSame('game-chalk-en', inProgress.png, desktopPng, [0, 1, 2, 3, 5, 6, 7, 8].map(cellBox));
  const desktop = decodePng(desktopPng);
  const answered = [0, 1, 2, 3, 5, 6, 7, 8].filter(i => cellChange(emptyBoard.pixels, desktop, i) > 0.1);
  assert.equal(answered.length, 1, `the desktop's computer answered in cells ${answered}`);

  // On to the end: each time the first free cell, until the result's overlay darkens the board.
  let moves = 1;
  while (!(await overlayShown(game, pauseBefore))) {
    const taken = await occupiedCells(game, empty);
    const free = [...Array(9).keys()].filter(i => !taken.includes(i));
    if (free.length === 0) {  // a draw: its overlay comes a second after the last move
      await until(game, 'the overlay of the draw', () => overlayShown(game, pauseBefore));
      break;
    }
    assert.ok(moves < 5, `the game went on with cells ${taken} taken`);
    await game.tap(...cell(free[0]));
    ++moves;
    await until(game, 'the move and its answer, or the result', async () =>
      (await occupiedCells(game, empty)).length >= Math.min(9, taken.length + 2) ||
      (await overlayShown(game, pauseBefore)));
    await game.waitQuiet(300);
  }
  await game.waitQuiet(300);
  fs.writeFileSync(path.join(shotsDir, 'game-chalk-en-result.browser.png'), (await game.snapshot()).png);
  // Every move and every button made its sound.
  assert.ok((await game.status()).soundsPlayed > moves, JSON.stringify(await game.status()));
}));

test('a won two-player game: its turned line and its overlay look as on the desktop (neon, es)',
     () => playing({ theme: 'neon', lang: 'es' }, async game => {
  await game.tap(...MENU.neon.two);
  await game.waitQuiet();
  const pauseBefore = (await game.meanColours([PAUSE_BUTTON]))[0];
  // X takes the diagonal from the top left, O plays 1 and 2: the winning line is turned.
  const moves = [0, 1, 4, 2, 8];
  for (const move of moves.slice(0, -1)) {
    await game.tap(...cell(move));
    await game.waitQuiet(300);
  }
  // The winning move: 0.4 s later the line grows across the diagonal for 0.3 s, and 0.3 s after
  // that the overlay comes. The picture of the still line is taken in that gap.
  await game.tap(...cell(moves.at(-1)));
  const lined = await stillPictureBefore(game, () => overlayShown(game, pauseBefore));
  await until(game, 'the result overlay', () => overlayShown(game, pauseBefore));
  await game.waitQuiet();
  const won = await game.snapshot();
  // On the desktop the last move is at 3.2 s: the line stands still from 3.9 s (frame 234), the
  // overlay shows from 4.2 s (frame 252) until 7.2 s.
  const steps = tapScript([MENU.neon.two, ...moves.map(cell)]);
  assertLooksTheSame('won-neon-es-line', lined.png,
                     await desktopPicture({ theme: 'neon', lang: 'es', steps, frames: 243, name: 'won-line' }));
  assertLooksTheSame('won-neon-es', won.png,
                     await desktopPicture({ theme: 'neon', lang: 'es', steps, frames: 330, name: 'won' }));
}));

test('fingers are touches: a tap on a touch screen starts a game',
     () => playing({ context: { hasTouch: true, isMobile: true } }, async game => {
  const menu = await game.snapshot();
  await game.touch(...MENU.chalk.two);
  await game.waitQuiet();
  const board = await game.snapshot();
  assert.ok(comparePictures(menu.pixels, board.pixels).clearShare > 0.2, 'the tap did not open the game');
}));

test('on a high-density screen the picture fills the window, letterboxed at the device pixel size',
     () => playing({ context: { viewport: { width: 1000, height: 700 }, deviceScaleFactor: 2 } }, async game => {
  const { width, height } = await game.canvasGeometry();
  assert.deepEqual([width, height], [2000, 1400]);
  // 480 x 800 scaled by 1.75 is 840 x 1400, centred: black strips of 580 pixels either side.
  const before = await game.snapshot();
  const at = (x, y) => [...before.pixels.data.slice((y * width + x) * 4, (y * width + x) * 4 + 3)];
  assert.deepEqual(at(10, 700), [0, 0, 0]);
  assert.deepEqual(at(1990, 700), [0, 0, 0]);
  assert.notDeepEqual(at(1000, 700), [0, 0, 0]);
  // Taps land on the scaled buttons.
  await game.tap(...MENU.chalk.two);
  await game.waitQuiet();
  const after = await game.snapshot();
  // The strips stay black: a twentieth of all pixels is an eighth of the design area.
  const change = comparePictures(before.pixels, after.pixels).clearShare;
  assert.ok(change > 0.05, `the tap did not open the game: ${change}`);
  // The window resized: the drawing buffer follows and the picture is drawn again.
  const frames = (await game.status()).framesShown;
  await game.page.setViewportSize({ width: 600, height: 900 });
  await until(game, 'the resized frame', async () => (await game.status()).framesShown > frames);
  const resized = await game.canvasGeometry();
  assert.deepEqual([resized.width, resized.height], [1200, 1800]);
}));

test('the page hidden is the background at once, with no frame: the connection dropped; shown, it comes back',
     () => playing({}, async game => {
  const connections = () => game.log.filter(line => /connected to the room server/.test(line)).length;
  const closed = () => (roomServer.said().match(/closed the connection/g) || []).length;
  const before = connections();
  const closedBefore = closed();
  // As in a tab put behind another: no more frames, then the page hidden.
  await game.holdFrames();
  await game.setHidden(true);
  await until(game, 'the connection closed by the background handler', async () => closed() > closedBefore);
  const hiddenFrames = (await game.status()).framesShown;
  await game.releaseFrames();
  await game.tap(...MENU.chalk.two);  // nobody taps a hidden page; if it came, it is no touch
  await game.page.waitForTimeout(300);
  assert.equal((await game.status()).framesShown, hiddenFrames);
  await game.setHidden(false);
  await until(game, 'the connection made again', async () => connections() > before);
  await game.waitQuiet();
  const menu = await game.snapshot();
  await game.tap(...MENU.chalk.two);
  await game.waitQuiet();
  assert.ok(comparePictures(menu.pixels, (await game.snapshot()).pixels).clearShare > 0.2,
            'the game did not go on');
}));

test('without a click first the effects wait: the first touch lets them be heard', async () => {
  const strict = await launchBrowser(false);
  try {
    await playing({ on: strict }, async game => {
      assert.equal((await game.status()).soundsPlayed, 0);
      await game.tap(...MENU.chalk.two);  // the button's click
      await game.waitQuiet();
      await game.tap(...cell(4));
      await until(game, 'an effect heard', async () => (await game.status()).soundsPlayed > 0);
    });
  } finally {
    await strict.close();
  }
});

test('yes to the exit question ends the game and the page says so', () => playing({}, async game => {
  await game.key('Escape');
  await game.waitQuiet();
  await game.tap(...EXIT_YES);
  await until(game, 'the end', async () => (await game.status()).status === 'ended');
  assert.match(await game.page.textContent('#notice'), /ended/);
}));

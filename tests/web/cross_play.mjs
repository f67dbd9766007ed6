// Cross-play: the game in a headless Chromium page plays online matches against the desktop game
// (the match tests' game driver: the whole game on the headless backend, driven by commands)
// through one real trelline-server, which also serves the page (--web-root). Twice: the desktop
// game makes the room (and plays X) and the page joins, then the other way round. Moves go both
// ways: each move of the desktop is seen arriving on the page's canvas in its cell and no other,
// each one clicked on the page is seen on the desktop's board; X takes the top row, and the
// desktop shows the result.
//
// The page is only looked at as a player would: its canvas is sampled in blocks, and a cell counts
// as taken when enough blocks inside it differ from the empty board. Every wait is real time with
// a generous deadline; nothing here measures speed.
//
// node cross_play.mjs --page DIR --npm-dir DIR --server TRELLINE_SERVER --driver GAME_DRIVER
//                     [--chromium PATH]
// DIR of --page holds trelline.html (the web preset's build/web/host); playwright-core is
// installed by npm into the folder of --npm-dir (this folder's package.json). Exit status 0:
// passed; 1: failed (what went wrong on standard error); 77: skipped, because the web build, the
// browser or playwright-core is not there (the message says which).
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { DESIGN, GamePage } from './game_page.mjs';

const SKIP = 77;
// X takes the top row while O answers in the middle one.
const MOVES = [0, 3, 1, 4, 2];
const DEADLINE_MS = 60_000;

function skip(why) {
  console.log(`skipped: ${why}`);
  process.exit(SKIP);
}

function fail(why) {
  throw new Error(why);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function until(what, test, limitMs = DEADLINE_MS, everyMs = 100) {
  const end = Date.now() + limitMs;
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() > end) fail(`gave up waiting for ${what} after ${limitMs / 1000} s`);
    await sleep(everyMs);
  }
}

// A child process whose output is kept line by line.
class Child {
  constructor(name, program, args, env = {}) {
    this.name = name;
    this.out = [];
    this.err = '';
    this.exited = false;
    this.process = spawn(program, args, { env: { ...process.env, ...env }, stdio: 'pipe' });
    let pending = '';
    this.process.stdout.on('data', (chunk) => {
      pending += chunk;
      const lines = pending.split('\n');
      pending = lines.pop();
      this.out.push(...lines);
    });
    this.process.stderr.on('data', (chunk) => {
      this.err += chunk;
    });
    this.process.on('exit', () => {
      this.exited = true;
    });
  }

  line(matching, from = 0) {
    return this.out.slice(from).find((line) => matching.test(line));
  }

  stop() {
    if (!this.exited) this.process.kill('SIGTERM');
  }

  tail(count = 25) {
    return this.err.split('\n').slice(-count).join('\n');
  }
}

// The desktop game: one command at a time, answered by "done", "timeout" or "error".
class DesktopGame extends Child {
  async run(command) {
    const from = this.out.length;
    this.process.stdin.write(command + '\n');
    const answer = await until(`the desktop game's answer to '${command}'`, () =>
      this.line(/^(done|timeout|error) /, from));
    return { answer, lines: this.out.slice(from) };
  }

  async must(command) {
    const { answer } = await this.run(command);
    if (!answer.startsWith('done ')) fail(`desktop game: '${command}' answered '${answer}'`);
  }

  async where(thing) {
    const { answer, lines } = await this.run(`where ${thing}`);
    const at = lines.find((line) => line.startsWith('at '));
    if (!at) fail(`desktop game: 'where ${thing}' answered '${answer}'`);
    const [, x, y] = at.split(' ').map(Number);
    return { x, y };
  }

  boards() {
    return this.out.filter((line) => line.startsWith('board ')).map((line) => line.split(' ')[1]);
  }
}

function boardAfter(moves) {
  const cells = Array(9).fill('.');
  moves.forEach((cell, i) => {
    cells[cell] = i % 2 === 0 ? 'X' : 'O';
  });
  return cells.join('');
}

// What the page's canvas shows in each cell, counted in the 80 x 80 design-point box around the
// cell's centre (the board's lines between the cells stay out of it): the pixels of X's colour
// (red in the chalk theme) and of O's (blue).
async function cellColours(page, centres) {
  return page.evaluate(({ centres, height }) => {
    const canvas = document.getElementById('canvas');
    const context = canvas.getContext('2d');
    return centres.map(({ x, y }) => {
      const data = context.getImageData(Math.round(x - 40), Math.round(height - y - 40), 80, 80).data;
      let red = 0;
      let blue = 0;
      for (let at = 0; at < data.length; at += 4) {
        const [r, g, b] = [data[at], data[at + 1], data[at + 2]];
        if (r - Math.max(g, b) > 50) ++red;
        if (b - Math.max(r, g) > 30 && b > 150) ++blue;
      }
      return { red, blue };
    });
  }, { centres, height: DESIGN.height });
}

// The board the page shows: "X", "O" or "." for each cell. A piece covers hundreds of pixels of
// its colour; an empty cell, a few at most.
const PIECE_PIXELS = 200;
function shownBoard(colours) {
  return colours
    .map(({ red, blue }) =>
      red >= PIECE_PIXELS && red > blue ? 'X' : blue >= PIECE_PIXELS ? 'O' : '.')
    .join('');
}

function option(name, fallback = '') {
  const at = process.argv.indexOf(`--${name}`);
  return at > 0 && at + 1 < process.argv.length ? path.resolve(process.argv[at + 1]) : fallback;
}

// One match, with everything started afresh: `pageMakesTheRoom` says who presses the online
// button first (and so plays X).
async function playMatch({ server, driver, pageFolder, browserType, chromium, pageMakesTheRoom }) {
  const role = pageMakesTheRoom ? 'the page makes the room' : 'the desktop game makes the room';
  const config = mkdtempSync(path.join(tmpdir(), 'trelline-cross-play-'));
  const children = [];
  let browser = null;
  let page = null;
  let pageLog = [];
  try {
    const rooms = new Child('server', server, [
      '--port', '0', '--web-root', pageFolder, '--web-port', '0', '--verbose']);
    children.push(rooms);
    const listening = await until('the server to listen', () => rooms.line(/listening on .*:\d+$/));
    const serving = await until('the server to serve the page', () => rooms.line(/serving .* on http:/));
    const roomPort = listening.split(':').pop();
    const pageUrl = serving.split(' on ').pop();
    const serverUrl = `ws://127.0.0.1:${roomPort}`;

    const desktop = new DesktopGame('desktop', driver, ['--server', serverUrl],
                                    { TRELLINE_CONFIG_DIR: path.join(config, 'desktop') });
    children.push(desktop);
    await desktop.must('wait screen menu');
    await desktop.must('wait state 2');
    await desktop.must('wait online 1');
    const online = await desktop.where('Online Mode');
    const cells = [];
    for (let cell = 0; cell < 9; ++cell) cells.push(await desktop.where(`cell ${cell}`));

    browser = await browserType.launch({
      executablePath: chromium,
      args: ['--no-sandbox', '--headless=new', '--autoplay-policy=no-user-gesture-required'],
    });
    const context = await browser.newContext({ viewport: DESIGN, deviceScaleFactor: 1 });
    const game = await GamePage.open(context, pageUrl, { server: serverUrl, lang: 'en', theme: 'chalk' });
    page = game.page;
    pageLog = game.log;
    await game.waitForLog(/connected to the room server/);
    const click = (point) => game.tap(point.x, point.y);

    // The page's online button: a click before the page's connection is ready does nothing, so
    // it is clicked again until the server reports what the click does.
    const pressOnlineOnThePage = (what, done) =>
      until(what, async () => {
        if (done()) return true;
        await click(online);
        await sleep(1000);
        return done();
      }, DEADLINE_MS, 0);
    if (pageMakesTheRoom) {
      await pressOnlineOnThePage('the page to make a room', () => /created room/.test(rooms.err));
      await desktop.must('wait players 1');
      await desktop.must('tap Online Mode');
    } else {
      await desktop.must('tap Online Mode');
      await desktop.must('wait screen search');
      await desktop.must('wait state 4');
      await pressOnlineOnThePage('the page to join the desktop game\'s room',
                                 () => /joined room .* as player 2/.test(rooms.err));
    }
    await desktop.must('wait screen game');
    await desktop.must('wait multiplayer 1');
    await desktop.must('wait mode 2');

    // The page's game screen, with an empty board.
    let colours = [];
    await until('the page to show the empty board', async () => {
      colours = await cellColours(page, cells);
      return shownBoard(colours) === '.........';
    }).catch((error) => fail(`${error.message} (${JSON.stringify(colours)})`));

    for (let i = 0; i < MOVES.length; ++i) {
      const cell = MOVES[i];
      const board = boardAfter(MOVES.slice(0, i + 1));
      const pageMoves = (i % 2 === 0) === pageMakesTheRoom;
      if (!pageMoves) {
        await desktop.must('wait ready');
        await desktop.must(`tap cell ${cell}`);
        await desktop.must(`wait board ${board}`);
      } else {
        // The page's turn: a click before the page has taken the desktop's move is not a move,
        // so the click is repeated until the desktop game shows it.
        let arrived = false;
        for (let attempt = 0; attempt < 5 && !arrived; ++attempt) {
          await click(cells[cell]);
          const { answer } = await desktop.run(`wait board ${board}`);
          arrived = answer.startsWith('done ');
        }
        if (!arrived) fail(`the page's move in cell ${cell} never reached the desktop game`);
      }
      // The page shows the same board. After the last move the result may cover the board, so
      // then only the last cell is looked at.
      let shown = '';
      await until(`the page to show ${board}`, async () => {
        colours = await cellColours(page, cells);
        shown = shownBoard(colours);
        return i + 1 < MOVES.length ? shown === board : shown[cell] === board[cell];
      }).catch((error) =>
        fail(`${error.message} (it shows ${shown}: ${JSON.stringify(colours)})`));
    }

    await desktop.must('wait overlay 1');
    const { lines } = await desktop.run('report');
    const report = lines.find((line) => line.startsWith('report ')) || '';
    if (!/ wins=1\/0\/0( |$)/.test(report)) fail(`the desktop game did not tally X's win: ${report}`);
    const positions = desktop.boards().filter((b, i, all) => i === 0 || b !== all[i - 1]);
    const expected = ['.........', ...MOVES.map((_, i) => boardAfter(MOVES.slice(0, i + 1)))];
    const seen = positions.slice(positions.indexOf('.........'));
    if (JSON.stringify(seen.slice(0, expected.length)) !== JSON.stringify(expected))
      fail(`the desktop game's boards were ${seen.join(' ')}, expected ${expected.join(' ')}`);
    console.log(`passed (${role}): X's top-row win, move for move on both sides`);
    rmSync(config, { recursive: true, force: true });
    return true;
  } catch (error) {
    console.error(`failed (${role}): ${error.message}`);
    for (const child of children) console.error(`--- ${child.name}, last log lines:\n${child.tail()}`);
    console.error(`--- the page's console, last lines:\n${pageLog.slice(-25).join('\n')}`);
    if (page) {
      const shot = path.join(config, 'page.png');
      await page.screenshot({ path: shot }).catch(() => {});
      console.error(`--- the page's picture: ${shot}`);
    }
    return false;
  } finally {
    if (browser) await browser.close().catch(() => {});
    for (const child of children.reverse()) child.stop();
  }
}

async function main() {
  const server = option('server');
  const driver = option('driver');
  const pageFolder = option('page');
  const npmDir = option('npm-dir');
  const chromium = option('chromium', '/usr/bin/chromium');
  if (!existsSync(server)) fail(`the room server '${server}' is not there`);
  if (!existsSync(driver)) fail(`the game driver '${driver}' is not there`);
  if (!existsSync(path.join(pageFolder, 'trelline.html')))
    skip(`no web build in '${pageFolder}' (cmake --preset web && cmake --build build/web)`);
  if (!existsSync(chromium)) skip(`no browser at '${chromium}'`);
  let browserType;
  try {
    ({ chromium: browserType } = createRequire(path.join(npmDir, 'package.json'))('playwright-core'));
  } catch (error) {
    skip(`playwright-core is not installed in '${npmDir}' (scripts/web --test installs it)`);
  }
  let passed = true;
  for (const pageMakesTheRoom of [false, true]) {
    passed = (await playMatch({ server, driver, pageFolder, browserType, chromium, pageMakesTheRoom })) && passed;
  }
  process.exitCode = passed ? 0 : 1;
}

main().catch((error) => {
  console.error(`failed: ${error.message}`);
  process.exitCode = 1;
});

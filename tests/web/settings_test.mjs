// The web version's settings kept across visits of the page: a save (the page hidden) reaches the
// browser's IndexedDB, what is stored there is what the game starts from after a reload, and a
// corrupt stored file is set aside as on the desktop (settings.json.corrupt, then -2), never
// overwritten. The page is served by trelline-server --web-root.
//
// The stored files are read and planted through IndexedDB itself, from a page of the same site
// that is not the game (a 404 answer): as IDBFS, emscripten's file system over IndexedDB, keeps
// them, one record per path in the object store FILE_DATA of the database named after the
// folder ("/settings").
//
// node settings_test.mjs --page DIR --npm-dir DIR --server TRELLINE_SERVER [--chromium PATH]
// Exits with 77 (skipped) when the page, the browser or playwright-core is missing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';

import { DESIGN, GamePage } from './game_page.mjs';

const SKIPPED = 77;
const DEADLINE_MS = 30000;
const FOLDER = '/settings';
const FILE = `${FOLDER}/settings.json`;

function option(name, fallback) {
  const at = process.argv.indexOf(`--${name}`);
  return at > 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}

const pageDir = option('page');
const serverProgram = option('server');
const npmDir = option('npm-dir');
const chromiumPath = option('chromium', '/usr/bin/chromium');

function skip(why) {
  console.log(`skipped: ${why}`);
  process.exit(SKIPPED);
}
if (!pageDir || !fs.existsSync(path.join(pageDir, 'trelline.html'))) {
  skip(`no web build at ${pageDir} (cmake --preset web && cmake --build build/web)`);
}
if (!serverProgram || !fs.existsSync(serverProgram)) skip(`the room server is missing (${serverProgram})`);
if (!fs.existsSync(chromiumPath)) skip(`Chromium is missing (${chromiumPath})`);
let chromium;
try {
  ({ chromium } = createRequire(path.resolve(npmDir || '.', 'package.json'))('playwright-core'));
} catch (error) {
  skip(`playwright-core is not installed in ${npmDir} (scripts/web --test installs it)`);
}

// trelline-server serving the page; resolves to { site, rooms, stop() } once both listen.
function startServer() {
  return new Promise((resolve, reject) => {
    const child = spawn(serverProgram, ['--port', '0', '--web-root', pageDir, '--web-port', '0'],
                        { stdio: ['ignore', 'pipe', 'pipe'] });
    let said = '';
    const timer = setTimeout(() => { child.kill(); reject(new Error(`the server did not start: ${said}`)); }, DEADLINE_MS);
    child.stderr.on('data', chunk => { said += chunk; });
    child.stdout.on('data', chunk => {
      said += chunk;
      const rooms = /listening on 127\.0\.0\.1:(\d+)/.exec(said);
      const site = /serving .* on (http:\S+)/.exec(said);
      if (!rooms || !site) return;
      clearTimeout(timer);
      resolve({
        site: site[1],
        rooms: `ws://127.0.0.1:${rooms[1]}`,
        stop: () => new Promise(done => { child.once('exit', done); child.kill('SIGTERM'); }),
      });
    });
    child.once('exit', code => { clearTimeout(timer); reject(new Error(`the server ended (${code}): ${said}`)); });
  });
}

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await chromium.launch({ executablePath: chromiumPath, args: ['--headless=new', '--no-sandbox'] });
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

// The game in a tab of `context` until its settings were read back, then `body`; the tab closes
// after, and the game's log is returned.
async function withGame(context, body) {
  const game = await GamePage.open(context, server.site, { server: server.rooms, lang: 'en' });
  try {
    await game.page.waitForFunction(() => window.trellineSettings && window.trellineSettings.state !== 'loading',
                                    null, { timeout: DEADLINE_MS });
    const settings = await game.page.evaluate(() => ({ ...window.trellineSettings }));
    assert.equal(settings.state, 'ready', `${JSON.stringify(settings)}\n${game.log.join('\n')}`);
    await body(game);
  } finally {
    await game.page.close();
  }
  return game.log;
}

// Hides the page (the game saves its settings then) and waits until the folder has been written
// to IndexedDB since.
async function saveByHiding(game) {
  const stored = () => game.page.evaluate(() => window.trellineSettings.stored);
  const before = await stored();
  await game.setHidden(true);
  const end = Date.now() + DEADLINE_MS;
  while ((await stored()) <= before) {
    if (Date.now() > end) throw new Error(`no save reached IndexedDB:\n${game.log.join('\n')}`);
    await game.page.waitForTimeout(50);
  }
  await game.setHidden(false);
}

// Runs `work` (a function of the page, given `argument`) in a page of the site that is not the
// game, with IDBFS's database of the settings folder open as `db` (made as IDBFS makes it, when
// missing).
async function onTheSite(context, work, argument) {
  const page = await context.newPage();
  try {
    await page.goto(`${server.site}not-the-game`);
    return await page.evaluate(async ({ source, argument: given, folder }) => {
      const db = await new Promise((resolve, reject) => {
        const request = indexedDB.open(folder, 21);
        request.onupgradeneeded = () => {
          const store = request.result.createObjectStore('FILE_DATA');
          store.createIndex('timestamp', 'timestamp', { unique: false });
        };
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
      });
      try {
        return await (0, eval)(`(${source})`)(db, given);
      } finally {
        db.close();
      }
    }, { source: work.toString(), argument, folder: FOLDER });
  } finally {
    await page.close();
  }
}

// Every stored file as its text, by path.
function readStoredFiles(context) {
  return onTheSite(context, db => new Promise((resolve, reject) => {
    const files = {};
    const request = db.transaction('FILE_DATA').objectStore('FILE_DATA').openCursor();
    request.onsuccess = () => {
      const cursor = request.result;
      if (!cursor) return resolve(files);
      if (cursor.value.contents) files[cursor.key] = new TextDecoder().decode(cursor.value.contents);
      cursor.continue();
    };
    request.onerror = () => reject(request.error);
  }));
}

// Stores files (path: text) as a visit of the page would have left them, the folder included.
function plantFiles(context, files) {
  return onTheSite(context, (db, given) => new Promise((resolve, reject) => {
    const transaction = db.transaction('FILE_DATA', 'readwrite');
    const store = transaction.objectStore('FILE_DATA');
    const now = new Date();
    store.put({ timestamp: now, mode: 0o40777 }, given.folder);
    for (const [file, text] of Object.entries(given.files)) {
      store.put({ timestamp: now, mode: 0o100666, contents: new TextEncoder().encode(text) }, file);
    }
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error);
  }), { folder: FOLDER, files });
}

function newContext() {
  return browser.newContext({ viewport: DESIGN, deviceScaleFactor: 1 });
}

test('a save reaches the browser and the next visit starts from it', async () => {
  const context = await newContext();
  try {
    await withGame(context, saveByHiding);
    const first = JSON.parse((await readStoredFiles(context))[FILE]);
    assert.equal(first.KEY_SFX, true, JSON.stringify(first));
    assert.equal(first.KEY_PLAYER_ONE_NAME, 'Player 1', JSON.stringify(first));

    // Another visit left other values, and one this version does not read. The game saves only
    // what changed, and every start is on the easy level whatever was stored: a stored other
    // level makes the next save write the file again, with what the game read back in it.
    await plantFiles(context, {
      [FILE]: JSON.stringify({ ...first, KEY_SFX: false, KEY_PLAYER_ONE_NAME: 'Ana',
                               KEY_AI_MODE: first.KEY_AI_MODE + 1, KEY_FROM_A_NEWER_VERSION: [1, 2] }),
    });
    await withGame(context, saveByHiding);
    const second = JSON.parse((await readStoredFiles(context))[FILE]);
    assert.equal(second.KEY_AI_MODE, first.KEY_AI_MODE, 'the second visit saved');
    assert.equal(second.KEY_SFX, false, 'the game started with the stored sound setting');
    assert.equal(second.KEY_PLAYER_ONE_NAME, 'Ana', 'the game started with the stored name');
    assert.deepEqual(second.KEY_FROM_A_NEWER_VERSION, [1, 2], 'an entry it does not read is kept');
  } finally {
    await context.close();
  }
});

test('a corrupt stored file is set aside, never over an earlier copy', async () => {
  const context = await newContext();
  try {
    for (const [round, text, kept] of [[1, 'not json {', `${FILE}.corrupt`],
                                       [2, '[1, 2, 3]', `${FILE}.corrupt-2`]]) {
      await plantFiles(context, { [FILE]: text });
      const log = await withGame(context, async game => {
        const wanted = new RegExp(`settings\\.json' is corrupt.*kept as '${kept.replace(/[.]/g, '\\.')}'`);
        const end = Date.now() + DEADLINE_MS;
        while (!game.log.some(line => wanted.test(line))) {
          if (Date.now() > end) throw new Error(`round ${round}: no line like ${wanted}:\n${game.log.join('\n')}`);
          await game.page.waitForTimeout(50);
        }
        // The folder as it is now (the corrupt file set aside) is stored once it was read back.
        await game.page.waitForFunction(() => window.trellineSettings.stored >= 1, null, { timeout: DEADLINE_MS });
      });
      const files = await readStoredFiles(context);
      assert.equal(files[kept], text, `round ${round}: ${JSON.stringify(files)}\n${log.join('\n')}`);
      // In its place nothing, or the defaults the game saved when its tab closed (closing hides
      // the page, and the game saves then).
      if (files[FILE] !== undefined) {
        assert.equal(typeof JSON.parse(files[FILE]), 'object', `round ${round}: ${files[FILE]}`);
      }
    }
    const files = await readStoredFiles(context);
    assert.equal(files[`${FILE}.corrupt`], 'not json {', 'the first copy is still there');
  } finally {
    await context.close();
  }
});

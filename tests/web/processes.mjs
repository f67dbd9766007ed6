// The desktop side of the comparisons: the room server and the desktop program, run as real
// processes on this machine.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export function scratchFolder(name) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `trelline-web-${name}-`));
}

// Starts trelline-server on a free loopback port, logging its connections; resolves to
// { url, said(), stop() } once it listens (said() is everything it has written so far).
export function startRoomServer(serverProgram) {
  return new Promise((resolve, reject) => {
    const child = spawn(serverProgram, ['--address', '127.0.0.1', '--port', '0', '--verbose'],
                        { stdio: ['ignore', 'pipe', 'pipe'] });
    let said = '';
    const timer = setTimeout(() => { child.kill(); reject(new Error('the room server did not start: ' + said)); }, 30000);
    child.stderr.on('data', chunk => { said += chunk; });
    child.stdout.on('data', chunk => {
      said += chunk;
      const listening = /listening on 127\.0\.0\.1:(\d+)/.exec(said);
      if (!listening) return;
      clearTimeout(timer);
      resolve({
        url: `ws://127.0.0.1:${listening[1]}`,
        said: () => said,
        stop: () => new Promise(done => { child.once('exit', done); child.kill('SIGTERM'); }),
      });
    });
    child.once('exit', code => { clearTimeout(timer); reject(new Error(`the room server ended (${code}): ${said}`)); });
  });
}

// Runs the desktop program offscreen and resolves to { status, log, png } (the saved frame's
// path). `steps` is an input script (docs/input-script.md), `frames` the frames to run.
export function desktopShot(program, { theme, lang, server, steps = '', frames, name }) {
  const folder = scratchFolder(name);
  const script = path.join(folder, 'input.txt');
  const png = path.join(folder, 'shot.png');
  fs.writeFileSync(script, steps);
  const args = ['--theme', theme, '--lang', lang, '--server', server, '--input', script,
                '--screenshot', png, '--frames', String(frames)];
  const env = { ...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy',
                TRELLINE_CONFIG_DIR: path.join(folder, 'config') };
  return new Promise((resolve, reject) => {
    const child = spawn(program, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let log = '';
    child.stdout.on('data', chunk => { log += chunk; });
    child.stderr.on('data', chunk => { log += chunk; });
    const timer = setTimeout(() => child.kill('SIGKILL'), 120000);
    child.once('error', reject);
    child.once('exit', status => { clearTimeout(timer); resolve({ status, log, png }); });
  });
}

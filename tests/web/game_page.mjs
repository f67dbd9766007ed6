// The web version of the game in a browser tab, driven as a person would: taps on the canvas at
// design points, keys, the browser's back button, and the page hidden and shown; its pictures
// read back from the canvas. Every wait is for something the page shows, with a deadline.
import { decodePng } from './png.mjs';

export const DESIGN = { width: 480, height: 800 };
const DEADLINE_MS = 30000;

export class GamePage {
  constructor(page) {
    this.page = page;
    this.log = [];
    page.on('console', message => this.log.push(message.text()));
    page.on('pageerror', error => this.log.push('page error: ' + error.message));
  }

  static async open(context, baseUrl, parameters) {
    const game = new GamePage(await context.newPage());
    const query = new URLSearchParams(parameters).toString();
    await game.page.goto(`${baseUrl}trelline.html${query ? '?' + query : ''}`);
    await game.page.waitForFunction(() => window.trellineStatus && window.trellineStatus.status !== 'loading',
                                    null, { timeout: DEADLINE_MS });
    const status = await game.status();
    if (status.status !== 'running') throw new Error(`the page did not start: ${JSON.stringify(status)}\n${game.log.join('\n')}`);
    return game;
  }

  status() {
    return this.page.evaluate(() => ({ ...window.trellineStatus }));
  }

  // Resolves once a console line matches `pattern`, counting lines already there.
  async waitForLog(pattern, deadline = DEADLINE_MS) {
    const end = Date.now() + deadline;
    while (Date.now() < end) {
      if (this.log.some(line => pattern.test(line))) return;
      await this.page.waitForTimeout(50);
    }
    throw new Error(`no log line like ${pattern} within ${deadline} ms:\n${this.log.join('\n')}`);
  }

  // Resolves once no frame has been drawn for `stillMs` (the game draws only frames that change).
  async waitQuiet(stillMs = 400, deadline = DEADLINE_MS) {
    const end = Date.now() + deadline;
    let last = (await this.status()).framesShown;
    let since = Date.now();
    while (Date.now() < end) {
      await this.page.waitForTimeout(50);
      const frames = (await this.status()).framesShown;
      if (frames !== last) {
        last = frames;
        since = Date.now();
      } else if (Date.now() - since >= stillMs) {
        return;
      }
    }
    throw new Error(`the picture kept changing for ${deadline} ms`);
  }

  // Where a design point (origin bottom-left) is on the page, in CSS pixels: the canvas
  // letterboxes the design area show-all into its drawing buffer.
  async pagePoint(x, y) {
    const { left, top, cssWidth, cssHeight, width, height } = await this.canvasGeometry();
    const scale = Math.min(width / DESIGN.width, height / DESIGN.height);
    const offsetX = (width - DESIGN.width * scale) / 2;
    const offsetY = (height - DESIGN.height * scale) / 2;
    const bufferX = offsetX + x * scale;
    const bufferY = offsetY + (DESIGN.height - y) * scale;
    return { x: left + bufferX * cssWidth / width, y: top + bufferY * cssHeight / height };
  }

  canvasGeometry() {
    return this.page.evaluate(() => {
      const canvas = document.getElementById('canvas');
      const box = canvas.getBoundingClientRect();
      return { left: box.left, top: box.top, cssWidth: box.width, cssHeight: box.height,
               width: canvas.width, height: canvas.height };
    });
  }

  async tap(x, y) {
    const at = await this.pagePoint(x, y);
    await this.page.mouse.click(at.x, at.y);
  }

  async touch(x, y) {
    const at = await this.pagePoint(x, y);
    await this.page.touchscreen.tap(at.x, at.y);
  }

  key(name) {
    return this.page.keyboard.press(name);
  }

  // The page hidden (another tab in front, the window minimised) or shown again.
  setHidden(hidden) {
    return this.page.evaluate(value => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => value });
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (value ? 'hidden' : 'visible') });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
  }

  // The browser gives a hidden page no animation frames: holding them back makes the tab behave
  // as a hidden one does, releasing them as one shown again.
  holdFrames() {
    return this.page.evaluate(() => {
      window.heldFrames = [];
      window.givingFrames = window.requestAnimationFrame;
      window.requestAnimationFrame = callback => { window.heldFrames.push(callback); return 0; };
    });
  }

  releaseFrames() {
    return this.page.evaluate(() => {
      window.requestAnimationFrame = window.givingFrames;
      for (const callback of window.heldFrames.splice(0)) window.requestAnimationFrame(callback);
    });
  }

  // The canvas's drawing buffer as a PNG file's bytes and as pixels.
  async snapshot() {
    const url = await this.page.evaluate(() => document.getElementById('canvas').toDataURL('image/png'));
    const png = Buffer.from(url.slice(url.indexOf(',') + 1), 'base64');
    return { png, pixels: decodePng(png) };
  }

  // The mean colour of boxes of the drawing buffer (design rectangles centred on x, y), read at
  // once so they come from one frame.
  meanColours(boxes) {
    return this.page.evaluate(list => {
      const canvas = document.getElementById('canvas');
      const context = canvas.getContext('2d');
      const scale = Math.min(canvas.width / 480, canvas.height / 800);
      const offsetX = (canvas.width - 480 * scale) / 2;
      const offsetY = (canvas.height - 800 * scale) / 2;
      return list.map(({ x, y, half }) => {
        const x0 = Math.round(offsetX + (x - half) * scale), y0 = Math.round(offsetY + (800 - y - half) * scale);
        const size = Math.max(1, Math.round(2 * half * scale));
        const data = context.getImageData(x0, y0, size, size).data;
        let r = 0, g = 0, b = 0;
        for (let i = 0; i < data.length; i += 4) { r += data[i]; g += data[i + 1]; b += data[i + 2]; }
        const n = data.length / 4;
        return { r: r / n, g: g / n, b: b / n };
      });
    }, boxes);
  }
}

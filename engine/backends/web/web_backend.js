// The page side of the engine's web backend (linked with --js-library): the canvas and its 2D
// drawing, pictures and fonts decoded by the browser, WebAudio effects, and the page's input
// queued for the engine to take at its next frame. The calls are declared in web_page_calls.h.
//
// Nothing here calls into the engine: the engine asks, and reads outcomes back by polling, so the
// browser's own callbacks (decoders, events) never run engine code in the middle of a frame.
//
// `window.trellineStatus` tells the person's page and the browser tests how the game is doing:
// { status: 'loading' | 'running' | 'ended' | 'failed', message, framesShown, soundsPlayed }.

mergeInto(LibraryManager.library, {
  $TrellineWeb: {
    state: null,

    // Built on first use: the library's own object literal is copied into the generated code as
    // text, so it holds no live browser objects.
    get: function () {
      if (TrellineWeb.state) return TrellineWeb.state;
      TrellineWeb.state = {
        canvas: null,
        context: null,
        measuring: null,       // a context of its own for measuring text
        resized: false,
        inputs: [],            // [kind, id, x, y], oldest first
        pictures: new Map(),   // id -> { state, bitmap }
        tinted: new Map(),     // "picture/x/y/w/h/r/g/b" -> a canvas of the tinted part
        fonts: new Map(),      // id -> { state, family }
        sounds: new Map(),     // id -> { state, buffer }
        audio: null,           // the AudioContext, made on the first sound
      };
      if (typeof window !== 'undefined' && !window.trellineStatus) {
        window.trellineStatus = { status: 'loading', message: '', framesShown: 0, soundsPlayed: 0 };
      }
      return TrellineWeb.state;
    },

    // Input kinds, as web_input.h numbers them (the page's visibility goes to the engine through
    // emscripten's own event, engine/backends/web/web_runner.cpp).
    kind: { pointerDown: 1, pointerMove: 2, pointerUp: 3, pointerCancel: 4, keyDown: 5, keyUp: 6,
            back: 7 },

    // The engine's key numbers: 1 the back key, 11..19 the number keys 1..9, 0 any other key.
    keyNumber: function (event) {
      if (event.key === 'Escape' || event.key === 'Backspace') return 1;
      const digit = /^(Digit|Numpad)([1-9])$/.exec(event.code || '');
      if (digit) return 10 + Number(digit[2]);
      return 0;
    },

    // Sizes the drawing buffer to the canvas's place on the page at the device's pixel ratio, so
    // the picture is drawn at the screen's own resolution.
    fit: function () {
      const s = TrellineWeb.get();
      const canvas = s.canvas;
      const ratio = window.devicePixelRatio || 1;
      const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
      const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        s.resized = true;
      }
    },

    // A pointer's place in drawing-buffer pixels.
    at: function (event) {
      const canvas = TrellineWeb.get().canvas;
      const box = canvas.getBoundingClientRect();
      const x = box.width > 0 ? (event.clientX - box.left) * (canvas.width / box.width) : 0;
      const y = box.height > 0 ? (event.clientY - box.top) * (canvas.height / box.height) : 0;
      return [x, y];
    },

    queue: function (kind, id, x, y) {
      TrellineWeb.get().inputs.push([kind, id, x, y]);
    },

    // Browsers keep audio suspended until the person interacts with the page.
    resumeAudio: function () {
      const audio = TrellineWeb.get().audio;
      if (audio && audio.state === 'suspended') audio.resume().catch(function () {});
    },

    listen: function () {
      const s = TrellineWeb.get();
      const canvas = s.canvas;
      const k = TrellineWeb.kind;
      // The mouse is touch -1 for the engine (it makes it its touch 0); fingers and pens keep
      // their pointer numbers.
      const pointerId = function (event) { return event.pointerType === 'mouse' ? -1 : event.pointerId; };
      canvas.addEventListener('pointerdown', function (event) {
        TrellineWeb.resumeAudio();
        if (event.pointerType === 'mouse' && event.button !== 0) return;
        // Moves and the release still come here when the pointer leaves the canvas.
        try { canvas.setPointerCapture(event.pointerId); } catch (e) { /* already gone */ }
        const p = TrellineWeb.at(event);
        TrellineWeb.queue(k.pointerDown, pointerId(event), p[0], p[1]);
        event.preventDefault();
      });
      canvas.addEventListener('pointermove', function (event) {
        const p = TrellineWeb.at(event);
        TrellineWeb.queue(k.pointerMove, pointerId(event), p[0], p[1]);
      });
      canvas.addEventListener('pointerup', function (event) {
        if (event.pointerType === 'mouse' && event.button !== 0) return;
        const p = TrellineWeb.at(event);
        TrellineWeb.queue(k.pointerUp, pointerId(event), p[0], p[1]);
        event.preventDefault();
      });
      canvas.addEventListener('pointercancel', function (event) {
        TrellineWeb.queue(k.pointerCancel, pointerId(event), 0, 0);
      });
      canvas.addEventListener('contextmenu', function (event) { event.preventDefault(); });
      window.addEventListener('keydown', function (event) {
        TrellineWeb.resumeAudio();
        const key = TrellineWeb.keyNumber(event);
        if (key !== 0) event.preventDefault();
        if (!event.repeat) TrellineWeb.queue(k.keyDown, key, 0, 0);
      });
      window.addEventListener('keyup', function (event) {
        const key = TrellineWeb.keyNumber(event);
        if (key !== 0) event.preventDefault();
        TrellineWeb.queue(k.keyUp, key, 0, 0);
      });
      // The browser's back button is the game's back key: an entry of the page's own in the
      // history takes the step back and is put back at once.
      history.pushState({ trelline: true }, '');
      window.addEventListener('popstate', function () {
        if (window.trellineStatus.status === 'ended') return;
        history.pushState({ trelline: true }, '');
        TrellineWeb.queue(k.back, 0, 0, 0);
      });
      window.addEventListener('resize', TrellineWeb.fit);
      // A change of pixel ratio (the window moved to another screen, the page zoomed) fires no
      // resize of its own; the query for the current ratio stops matching instead.
      const watchRatio = function () {
        const query = matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
        query.addEventListener('change', function () { TrellineWeb.fit(); watchRatio(); }, { once: true });
      };
      watchRatio();
    },

    // The part of a picture multiplied by a colour, as the desktop's texture colour does it: each
    // channel times the colour's over 255, the alpha kept. Made once per part and colour.
    tinted: function (id, bitmap, sx, sy, sw, sh, r, g, b) {
      const s = TrellineWeb.get();
      const key = id + '/' + sx + '/' + sy + '/' + sw + '/' + sh + '/' + r + '/' + g + '/' + b;
      let part = s.tinted.get(key);
      if (part) return part;
      part = document.createElement('canvas');
      part.width = sw;
      part.height = sh;
      const context = part.getContext('2d');
      context.drawImage(bitmap, sx, sy, sw, sh, 0, 0, sw, sh);
      const pixels = context.getImageData(0, 0, sw, sh);
      const data = pixels.data;
      for (let i = 0; i < data.length; i += 4) {
        data[i] = (data[i] * r + 127) / 255;
        data[i + 1] = (data[i + 1] * g + 127) / 255;
        data[i + 2] = (data[i + 2] * b + 127) / 255;
      }
      context.putImageData(pixels, 0, 0);
      s.tinted.set(key, part);
      return part;
    },

    // Moves the context so that the box of width x height pixels lies at (0, 0) to (width,
    // height), mirrored and turned as trelline_web_draw_picture describes.
    place: function (context, anchorX, anchorY, centreX, centreY, width, height, degrees, flipX, flipY) {
      context.translate(anchorX, anchorY);
      if (degrees !== 0) context.rotate(degrees * Math.PI / 180);
      context.translate(-centreX, -centreY);
      if (flipX) { context.translate(width, 0); context.scale(-1, 1); }
      if (flipY) { context.translate(0, height); context.scale(1, -1); }
    },

    family: function (font) {
      const face = font >= 0 ? TrellineWeb.get().fonts.get(font) : null;
      return face && face.state === 1 ? '"' + face.family + '"' : 'sans-serif';
    },

    copyBytes: function (bytes, size) {
      return HEAPU8.slice(bytes, bytes + size);
    },

    newText: function (text) {
      if (text === null || text === undefined) return 0;
      const size = lengthBytesUTF8(text) + 1;
      const copy = _malloc(size);
      stringToUTF8(text, copy, size);
      return copy;
    },
  },

  trelline_web_open_canvas__deps: ['$TrellineWeb'],
  trelline_web_open_canvas: function (title) {
    const s = TrellineWeb.get();
    if (s.canvas) {
      document.title = UTF8ToString(title);
      return true;
    }
    const canvas = Module['canvas'] || document.getElementById('canvas');
    const context = canvas ? canvas.getContext('2d', { alpha: false }) : null;
    if (!context) return false;
    s.canvas = canvas;
    s.context = context;
    s.measuring = document.createElement('canvas').getContext('2d');
    document.title = UTF8ToString(title);
    TrellineWeb.fit();
    TrellineWeb.listen();
    return true;
  },

  trelline_web_canvas_width__deps: ['$TrellineWeb'],
  trelline_web_canvas_width: function () {
    const canvas = TrellineWeb.get().canvas;
    return canvas ? canvas.width : 0;
  },

  trelline_web_canvas_height__deps: ['$TrellineWeb'],
  trelline_web_canvas_height: function () {
    const canvas = TrellineWeb.get().canvas;
    return canvas ? canvas.height : 0;
  },

  trelline_web_take_resized__deps: ['$TrellineWeb'],
  trelline_web_take_resized: function () {
    const s = TrellineWeb.get();
    const resized = s.resized;
    s.resized = false;
    return resized;
  },

  trelline_web_begin_frame__deps: ['$TrellineWeb'],
  trelline_web_begin_frame: function (x, y, width, height) {
    const s = TrellineWeb.get();
    const context = s.context;
    context.setTransform(1, 0, 0, 1, 0, 0);
    context.globalAlpha = 1;
    context.fillStyle = '#000';
    context.fillRect(0, 0, s.canvas.width, s.canvas.height);
    context.save();
    context.beginPath();
    context.rect(x, y, width, height);
    context.clip();
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = 'low';
  },

  trelline_web_end_frame__deps: ['$TrellineWeb'],
  trelline_web_end_frame: function () {
    TrellineWeb.get().context.restore();
  },

  trelline_web_draw_picture__deps: ['$TrellineWeb'],
  trelline_web_draw_picture: function (id, sx, sy, sw, sh, anchorX, anchorY, centreX, centreY,
                                       width, height, degrees, flipX, flipY, r, g, b, alpha) {
    const s = TrellineWeb.get();
    const picture = s.pictures.get(id);
    if (!picture || picture.state !== 1) return;
    let image = picture.bitmap;
    if (sw <= 0 || sh <= 0) {
      sx = 0;
      sy = 0;
      sw = image.width;
      sh = image.height;
    }
    if (r !== 255 || g !== 255 || b !== 255) {
      image = TrellineWeb.tinted(id, image, sx, sy, sw, sh, r, g, b);
      sx = 0;
      sy = 0;
    }
    const context = s.context;
    context.globalAlpha = alpha;
    if (degrees === 0 && !flipX && !flipY) {
      context.drawImage(image, sx, sy, sw, sh, anchorX - centreX, anchorY - centreY, width, height);
      return;
    }
    context.save();
    TrellineWeb.place(context, anchorX, anchorY, centreX, centreY, width, height, degrees, flipX, flipY);
    context.drawImage(image, sx, sy, sw, sh, 0, 0, width, height);
    context.restore();
  },

  trelline_web_draw_text__deps: ['$TrellineWeb'],
  trelline_web_draw_text: function (font, pixelSize, text, originX, baseline, anchorX, anchorY, centreX,
                                    centreY, width, height, scaleX, scaleY, degrees, flipX, flipY, r, g, b, alpha) {
    const context = TrellineWeb.get().context;
    context.save();
    TrellineWeb.place(context, anchorX, anchorY, centreX, centreY, width, height, degrees, flipX, flipY);
    if (scaleX !== 1 || scaleY !== 1) context.scale(scaleX, scaleY);
    context.globalAlpha = alpha;
    context.fillStyle = 'rgb(' + r + ',' + g + ',' + b + ')';
    context.font = pixelSize + 'px ' + TrellineWeb.family(font);
    context.textBaseline = 'alphabetic';
    context.textAlign = 'left';
    context.fillText(UTF8ToString(text), originX, baseline);
    context.restore();
  },

  trelline_web_fill_quad__deps: ['$TrellineWeb'],
  trelline_web_fill_quad: function (x0, y0, x1, y1, x2, y2, x3, y3, r, g, b, alpha) {
    const context = TrellineWeb.get().context;
    context.globalAlpha = alpha;
    context.fillStyle = 'rgb(' + r + ',' + g + ',' + b + ')';
    context.beginPath();
    context.moveTo(x0, y0);
    context.lineTo(x1, y1);
    context.lineTo(x2, y2);
    context.lineTo(x3, y3);
    context.closePath();
    context.fill();
  },

  trelline_web_picture_decode__deps: ['$TrellineWeb'],
  trelline_web_picture_decode: function (id, bytes, size) {
    const s = TrellineWeb.get();
    const picture = { state: 0, bitmap: null };
    s.pictures.set(id, picture);
    // The file's pixels as they are, as the desktop decodes them: no colour profile applied.
    createImageBitmap(new Blob([TrellineWeb.copyBytes(bytes, size)]),
                      { colorSpaceConversion: 'none', premultiplyAlpha: 'default' })
      .then(function (bitmap) {
        if (s.pictures.get(id) !== picture) { bitmap.close(); return; }
        picture.bitmap = bitmap;
        picture.state = 1;
      }, function () {
        picture.state = -1;
      });
  },

  trelline_web_picture_state__deps: ['$TrellineWeb'],
  trelline_web_picture_state: function (id) {
    const picture = TrellineWeb.get().pictures.get(id);
    return picture ? picture.state : -1;
  },

  trelline_web_picture_release__deps: ['$TrellineWeb'],
  trelline_web_picture_release: function (id) {
    const s = TrellineWeb.get();
    const picture = s.pictures.get(id);
    if (!picture) return;
    if (picture.bitmap) picture.bitmap.close();
    s.pictures.delete(id);
    const prefix = id + '/';
    for (const key of Array.from(s.tinted.keys())) {
      if (key.startsWith(prefix)) s.tinted.delete(key);
    }
  },

  trelline_web_font_load__deps: ['$TrellineWeb'],
  trelline_web_font_load: function (id, bytes, size) {
    const s = TrellineWeb.get();
    const font = { state: 0, family: 'trelline-face-' + id };
    s.fonts.set(id, font);
    let face;
    try {
      face = new FontFace(font.family, TrellineWeb.copyBytes(bytes, size));
    } catch (e) {
      font.state = -1;
      return;
    }
    face.load().then(function () {
      document.fonts.add(face);
      font.state = 1;
    }, function () {
      font.state = -1;
    });
  },

  trelline_web_font_state__deps: ['$TrellineWeb'],
  trelline_web_font_state: function (id) {
    const font = TrellineWeb.get().fonts.get(id);
    return font ? font.state : -1;
  },

  trelline_web_measure_text__deps: ['$TrellineWeb'],
  trelline_web_measure_text: function (font, pixelSize, text, measure) {
    const context = TrellineWeb.get().measuring;
    context.font = pixelSize + 'px ' + TrellineWeb.family(font);
    const metrics = context.measureText(UTF8ToString(text));
    const values = [metrics.width, metrics.fontBoundingBoxAscent, metrics.fontBoundingBoxDescent,
                    metrics.actualBoundingBoxLeft, metrics.actualBoundingBoxRight,
                    metrics.actualBoundingBoxAscent, metrics.actualBoundingBoxDescent];
    for (let i = 0; i < values.length; ++i) HEAPF32[(measure >> 2) + i] = values[i] || 0;
  },

  trelline_web_sound_decode__deps: ['$TrellineWeb'],
  trelline_web_sound_decode: function (id, bytes, size) {
    const s = TrellineWeb.get();
    const sound = { state: 0, buffer: null };
    s.sounds.set(id, sound);
    if (!s.audio) {
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) { sound.state = -1; return; }
      s.audio = new Context();
    }
    s.audio.decodeAudioData(TrellineWeb.copyBytes(bytes, size).buffer).then(function (buffer) {
      sound.buffer = buffer;
      sound.state = 1;
    }, function () {
      sound.state = -1;
    });
  },

  trelline_web_sound_state__deps: ['$TrellineWeb'],
  trelline_web_sound_state: function (id) {
    const sound = TrellineWeb.get().sounds.get(id);
    return sound ? sound.state : -1;
  },

  trelline_web_sound_play__deps: ['$TrellineWeb'],
  trelline_web_sound_play: function (id, volume) {
    const s = TrellineWeb.get();
    const sound = s.sounds.get(id);
    // A suspended context would keep the effect and play it late, with every other one held.
    if (!sound || sound.state !== 1 || !s.audio || s.audio.state !== 'running') return false;
    const source = s.audio.createBufferSource();
    source.buffer = sound.buffer;
    const gain = s.audio.createGain();
    gain.gain.value = volume;
    source.connect(gain);
    gain.connect(s.audio.destination);
    source.start();
    window.trellineStatus.soundsPlayed += 1;
    return true;
  },

  trelline_web_sound_release__deps: ['$TrellineWeb'],
  trelline_web_sound_release: function (id) {
    TrellineWeb.get().sounds.delete(id);
  },

  trelline_web_next_input__deps: ['$TrellineWeb'],
  trelline_web_next_input: function (kind, id, x, y) {
    const input = TrellineWeb.get().inputs.shift();
    if (!input) return false;
    HEAP32[kind >> 2] = input[0];
    HEAP32[id >> 2] = input[1];
    HEAPF32[x >> 2] = input[2];
    HEAPF32[y >> 2] = input[3];
    return true;
  },

  trelline_web_page_parameter__deps: ['$TrellineWeb', 'malloc'],
  trelline_web_page_parameter: function (name) {
    return TrellineWeb.newText(new URLSearchParams(location.search).get(UTF8ToString(name)));
  },

  trelline_web_page_language__deps: ['$TrellineWeb', 'malloc'],
  trelline_web_page_language: function () {
    return TrellineWeb.newText(navigator.language || 'en');
  },

  trelline_web_page_host__deps: ['$TrellineWeb', 'malloc'],
  trelline_web_page_host: function () {
    return TrellineWeb.newText(location.hostname || '');
  },

  trelline_web_page_status__deps: ['$TrellineWeb'],
  trelline_web_page_status: function (status, message) {
    TrellineWeb.get();
    const page = window.trellineStatus;
    page.message = message ? UTF8ToString(message) : '';
    page.status = status === 1 ? 'running' : status === 2 ? 'ended' : 'failed';
    if (status === 2 && history.state && history.state.trelline) history.back();
    if (typeof Module['onStatus'] === 'function') Module['onStatus'](page.status, page.message);
  },

  trelline_web_frame_shown__deps: ['$TrellineWeb'],
  trelline_web_frame_shown: function () {
    TrellineWeb.get();
    window.trellineStatus.framesShown += 1;
  },
});

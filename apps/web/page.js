// The page around the game: the loading bar, the stored folder, the sounds,
// the canvas and its loop, the fingers and keys, the camera and the card
// tray. Emscripten puts this file at the top of kelvorn-web.js (--pre-js);
// the game's calls into the page arrive at Module.kelvornPage.
//
// Index: loading, stored folder, sounds, screen and loop, fingers and keys,
// camera, card tray, looking in.

(function () {
  if (typeof window === 'undefined') return;  // the decode workers load this file too

  const page = { ready: false, syncs: 0, failed: null };
  Module.kelvornPage = page;
  window.kelvornPage = page;
  const $ = (id) => document.getElementById(id);

  // Views of the game's memory (emscripten renews them when it grows).
  const heapU8 = () => HEAPU8;
  const heap16 = () => HEAP16;
  const heap32 = () => HEAP32;
  const text = (ptr) => (ptr ? UTF8ToString(ptr) : '');

  /* ---- loading ---- */

  function showProgress(fraction, label) {
    $('loading-bar').style.width = Math.round(Math.max(0, Math.min(1, fraction)) * 100) + '%';
    if (label !== undefined) $('loading-label').textContent = label;
  }

  function fail(message) {
    page.failed = message;
    $('loading').hidden = false;
    $('loading-label').textContent = message;
    $('loading').classList.add('failed');
  }

  // Emscripten reports the download of the assets as "... (done/total)".
  Module.setStatus = function (status) {
    const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(status || '');
    if (m) showProgress(0.9 * Number(m[1]) / Number(m[2]));
  };
  Module.onAbort = function (what) {
    fail('Gra zatrzymała się. / The game stopped. (' + what + ')');
  };

  /* ---- stored folder ---- */

  // The progress file lives in IndexedDB: loaded before the game starts,
  // written back every few seconds and whenever the page is hidden (a phone
  // may end a hidden page without warning).
  let syncing = false, syncAgain = false;
  function syncStore() {
    if (syncing) { syncAgain = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.error('kelvorn-web: cannot store the progress in the browser: ' + err);
      else page.syncs += 1;
      if (syncAgain) { syncAgain = false; syncStore(); }
    });
  }
  page.syncStore = syncStore;

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir('/kelvorn');
    try {
      FS.mount(IDBFS, {}, '/kelvorn');
    } catch (e) {
      console.error('kelvorn-web: no browser storage, progress is kept only while the page is open: ' + e);
      return;
    }
    addRunDependency('kelvorn-store');
    FS.syncfs(true, function (err) {
      // Private browsing may refuse IndexedDB: the game still plays.
      if (err) console.error('kelvorn-web: cannot read the stored progress: ' + err);
      removeRunDependency('kelvorn-store');
    });
  });
  setInterval(function () { if (page.ready) syncStore(); }, 3000);
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden' && page.ready) syncStore();
  });
  window.addEventListener('pagehide', function () { if (page.ready) syncStore(); });

  /* ---- sounds ---- */

  // The sounds come as Ogg Vorbis, a tenth of their size as WAV. The
  // browser decodes each into the WAV file the game loads; the game then
  // hands its voices back to be played here.
  function wavOf(buffer) {
    const channels = buffer.numberOfChannels, frames = buffer.length, rate = buffer.sampleRate;
    const out = new DataView(new ArrayBuffer(44 + frames * channels * 2));
    const tag = (at, s) => { for (let i = 0; i < 4; ++i) out.setUint8(at + i, s.charCodeAt(i)); };
    tag(0, 'RIFF'); out.setUint32(4, 36 + frames * channels * 2, true); tag(8, 'WAVE');
    tag(12, 'fmt '); out.setUint32(16, 16, true); out.setUint16(20, 1, true); out.setUint16(22, channels, true);
    out.setUint32(24, rate, true); out.setUint32(28, rate * channels * 2, true);
    out.setUint16(32, channels * 2, true); out.setUint16(34, 16, true);
    tag(36, 'data'); out.setUint32(40, frames * channels * 2, true);
    const data = [];
    for (let c = 0; c < channels; ++c) data.push(buffer.getChannelData(c));
    let at = 44;
    for (let i = 0; i < frames; ++i)
      for (let c = 0; c < channels; ++c, at += 2) {
        const s = Math.max(-1, Math.min(1, data[c][i]));
        out.setInt16(at, Math.round(s * 32767), true);
      }
    return new Uint8Array(out.buffer);
  }

  function soundFiles(folder, out) {
    let names = [];
    try { names = FS.readdir(folder); } catch (e) { return out; }
    for (const name of names) {
      if (name === '.' || name === '..') continue;
      const path = folder + '/' + name;
      if (FS.isDir(FS.stat(path).mode)) soundFiles(path, out);
      else if (name.endsWith('.ogg')) out.push(path);
    }
    return out;
  }

  async function prepareSounds() {
    const files = soundFiles('/assets/Audio', []);
    if (!files.length) return;
    let decoder;
    try {
      decoder = new OfflineAudioContext(1, 1, 22050);  // the rate the game's sounds are made at
    } catch (e) {
      console.error('kelvorn-web: this browser has no Web Audio; the game plays silent');
      return;
    }
    let done = 0;
    await Promise.all(files.map(async function (path) {
      const bytes = FS.readFile(path);
      try {
        const decoded = await decoder.decodeAudioData(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength));
        FS.writeFile(path.replace(/\.ogg$/, '.wav'), wavOf(decoded));
      } catch (e) {
        console.error('kelvorn-web: cannot decode ' + path + ': ' + e);
      }
      FS.unlink(path);
      done += 1;
      showProgress(0.9 + 0.1 * done / files.length);
    }));
  }

  page.audio = {
    context: null,
    clips: new Map(),    // clip number -> AudioBuffer
    voices: new Map(),   // voice -> { source, gain }
    started: 0,          // voices that have sounded
    waiting: new Map(),  // looping voices asked for before the player touched the page
    // Browsers let a page sound only after a touch: the first one opens it.
    unlock() {
      try {
        if (!this.context) this.context = new AudioContext();
        if (this.context.state === 'suspended') this.context.resume();
      } catch (e) {
        return;
      }
      this.waiting.forEach((w, voice) => this.start(voice, w.clip, w.loop, w.volume));
      this.waiting.clear();
    },
    upload(clip, rate, channels, ptr, count) {
      const frames = Math.max(1, Math.floor(count / channels));
      const buffer = new AudioBuffer({ length: frames, numberOfChannels: channels, sampleRate: rate });
      const heap = heap16(), base = ptr >> 1;
      for (let c = 0; c < channels; ++c) {
        const data = buffer.getChannelData(c);
        for (let i = 0; i < frames && i * channels + c < count; ++i) data[i] = heap[base + i * channels + c] / 32768;
      }
      this.clips.set(clip, buffer);
    },
    forget(clip) { this.clips.delete(clip); },
    start(voice, clip, loop, volume) {
      const buffer = this.clips.get(clip);
      if (!buffer || !this.context) return;
      const source = this.context.createBufferSource();
      source.buffer = buffer;
      source.loop = loop;
      const gain = this.context.createGain();
      gain.gain.value = volume;
      source.connect(gain).connect(this.context.destination);
      source.onended = () => {
        const v = this.voices.get(voice);
        if (v && v.source === source) this.voices.delete(voice);
      };
      source.start();
      this.voices.set(voice, { source, gain });
      this.started += 1;
    },
    play(voice, clip, loop, volume) {
      if (this.context && this.context.state === 'running') this.start(voice, clip, loop, volume);
      else if (loop) this.waiting.set(voice, { clip, loop, volume });  // the music, once the page may sound
    },
    change(voice, loop, volume) {
      const v = this.voices.get(voice);
      if (v) { v.source.loop = loop; v.gain.gain.value = volume; }
      const w = this.waiting.get(voice);
      if (w) { w.loop = loop; w.volume = volume; }
    },
    stop(voice) {
      this.waiting.delete(voice);
      const v = this.voices.get(voice);
      if (!v) return;
      this.voices.delete(voice);
      try { v.source.stop(); } catch (e) { /* already over */ }
    },
  };

  /* ---- screen and loop ---- */

  const canvas = () => $('screen');
  let context2d = null, image = null, last = 0, frameCount = 0;
  const frameTimes = [];  // milliseconds spent in the last frames: the game's step and the copy to the canvas

  // Portrait always: a wide window shows a phone-shaped strip. The game's
  // screens are laid out for 9:16 and lose their right edge on a taller
  // screen, so a tall phone shows bands above and below. The canvas has as
  // many pixels as the screen under it, up to 1920 rows.
  function layout() {
    const vw = window.innerWidth, vh = window.innerHeight;
    let cw = vw, ch = vh;
    if (vw / vh > 9 / 16) cw = Math.round(vh * 9 / 16);
    else if (vh / vw > 16 / 9) ch = Math.round(vw * 16 / 9);
    const stage = $('stage');
    stage.style.width = cw + 'px';
    stage.style.height = ch + 'px';
    let scale = window.devicePixelRatio || 1;
    if (ch * scale > 1920) scale = 1920 / ch;
    const bw = Math.max(64, Math.round(cw * scale)), bh = Math.max(64, Math.round(ch * scale));
    const c = canvas();
    if (c.width !== bw || c.height !== bh) {
      c.width = bw;
      c.height = bh;
      image = null;
      if (page.ready) _kelvorn_resize(bw, bh);
    }
  }

  function frame(now) {
    requestAnimationFrame(frame);
    const seconds = last ? (now - last) / 1000 : 1 / 60;
    last = now;
    const t0 = performance.now();
    const ptr = _kelvorn_frame(seconds);
    const w = _kelvorn_screen_width(), h = _kelvorn_screen_height();
    if (ptr && w > 0 && h > 0) {
      if (!image || image.width !== w || image.height !== h) image = context2d.createImageData(w, h);
      // The game's rows are bottom first, the canvas's top first.
      const heap = heapU8(), row = w * 4, out = image.data;
      for (let y = 0; y < h; ++y) out.set(heap.subarray(ptr + (h - 1 - y) * row, ptr + (h - y) * row), y * row);
      context2d.putImageData(image, 0, 0);
    }
    frameTimes.push(performance.now() - t0);
    if (frameTimes.length > 1200) frameTimes.shift();
    frameCount += 1;
    if (frameCount % 6 === 0) updateTray();
    updateTyping();
  }

  // One tab at a time plays: a second one would write its own copy of the
  // progress over the first's. The lock is held for the page's life.
  function holdTheGame() {
    if (!navigator.locks) return Promise.resolve(true);  // an old browser: nothing to ask
    return new Promise(function (resolve) {
      navigator.locks.request('kelvorn-progress', { ifAvailable: true }, function (lock) {
        resolve(!!lock);
        return lock ? new Promise(function () {}) : undefined;
      }).catch(function () { resolve(true); });
    });
  }

  async function startGame() {
    if (!(await holdTheGame())) {
      fail('Gra jest już otwarta w innej karcie. / The game is already open in another tab.');
      return;
    }
    try {
      await prepareSounds();
    } catch (e) {
      console.error('kelvorn-web: sounds not ready: ' + e);
    }
    layout();
    const c = canvas();
    context2d = c.getContext('2d');
    if (!_kelvorn_start(c.width, c.height)) {
      fail('Gra jest już otwarta w innej karcie. / The game is already open in another tab.');
      return;
    }
    page.ready = true;
    $('loading').hidden = true;
    window.addEventListener('resize', layout);
    requestAnimationFrame(frame);
  }
  Module.onRuntimeInitialized = function () { startGame(); };

  /* ---- fingers and keys ---- */

  const fingers = new Map();  // pointer id -> the game's finger number
  function fingerOf(pointerId) {
    let n = 0;
    const used = new Set(fingers.values());
    while (used.has(n)) n += 1;
    fingers.set(pointerId, n);
    return n;
  }
  function toGame(e) {
    const c = canvas(), r = c.getBoundingClientRect();
    return { x: (e.clientX - r.left) * c.width / r.width, y: (r.bottom - e.clientY) * c.height / r.height };
  }
  function pointer(phase) {
    return function (e) {
      if (!page.ready) return;
      let finger = fingers.get(e.pointerId);
      if (phase === 0) {
        page.audio.unlock();
        if (finger !== undefined) return;
        finger = fingerOf(e.pointerId);
        try { canvas().setPointerCapture(e.pointerId); } catch (err) { /* a synthetic pointer */ }
      } else if (finger === undefined) {
        return;  // a mouse moving with no button held
      }
      const p = toGame(e);
      _kelvorn_touch(phase, finger, p.x, p.y);
      if (phase >= 2) fingers.delete(e.pointerId);
      e.preventDefault();
    };
  }

  const keyNames = {
    Backspace: 'backspace', Delete: 'delete', ArrowLeft: 'left', ArrowRight: 'right', ArrowUp: 'up', ArrowDown: 'down',
    Home: 'home', End: 'end', Enter: 'return', Escape: 'escape', ' ': 'space', Tab: 'tab',
  };
  const keyName = (key) => keyNames[key] || (key.length === 1 ? key.toLowerCase() : null);
  const sendKey = (down, name) => ccall('kelvorn_key', null, ['number', 'string'], [down ? 1 : 0, name]);
  const type = (s) => ccall('kelvorn_type', null, ['string'], [s]);

  function key(down) {
    return function (e) {
      if (!page.ready || (e.target.closest && e.target.closest('#tray'))) return;
      const name = keyName(e.key);
      if (!name) return;
      sendKey(down, name);
      // Typed letters reach a field of the game from here on a desktop; a
      // phone's keyboard types into the hidden field below instead.
      if (down && e.key.length === 1 && !e.ctrlKey && !e.metaKey && e.target !== $('typing') && _kelvorn_wants_text()) {
        type(e.key);
        e.preventDefault();
      }
    };
  }

  // A field of the game takes text: raise the phone's keyboard on a hidden
  // input and pass on what is typed into it.
  let typing = false;
  function updateTyping() {
    const wants = !!_kelvorn_wants_text();
    if (wants === typing) return;
    typing = wants;
    const input = $('typing');
    if (wants) input.focus({ preventScroll: true });
    else input.blur();
  }
  function typed(e) {
    if (!page.ready) return;
    if (e.inputType === 'deleteContentBackward') { sendKey(true, 'backspace'); setTimeout(() => sendKey(false, 'backspace'), 0); }
    else if (e.data) type(e.data);
    e.target.value = '';
  }

  /* ---- camera ---- */

  function cameraTrouble(id, kind, detail) {
    ccall('kelvorn_camera_trouble', null, ['number', 'number', 'string'], [id, kind, detail]);
  }

  page.camera = {
    feeds: new Map(),  // feed id -> { stream, video, fresh, stopped, canvas, context }
    copies: 0,         // pictures handed to the game
    start(id, front, width, height) {
      const feed = { stream: null, video: null, fresh: false, stopped: false, canvas: null, context: null, lastTime: -1 };
      this.feeds.set(id, feed);
      const media = navigator.mediaDevices;
      if (!media || !media.getUserMedia) {
        // Browsers give the camera only to a secure page: https, or localhost.
        cameraTrouble(id, 2, window.isSecureContext ? 'the browser has no camera access' : 'the page is not secure (https or localhost)');
        return;
      }
      media.getUserMedia({
        audio: false,
        video: { facingMode: { ideal: front ? 'user' : 'environment' }, width: { ideal: width }, height: { ideal: height } },
      }).then(function (stream) {
        if (feed.stopped) { stream.getTracks().forEach((t) => t.stop()); return; }
        feed.stream = stream;
        const video = document.createElement('video');
        video.muted = true;
        video.playsInline = true;
        video.setAttribute('playsinline', '');
        video.srcObject = stream;
        feed.video = video;
        const track = stream.getVideoTracks()[0];
        if (track) track.addEventListener('ended', () => { if (!feed.stopped) cameraTrouble(id, 3, 'the camera stopped'); });
        if (video.requestVideoFrameCallback) {
          const watch = () => { if (feed.stopped) return; feed.fresh = true; video.requestVideoFrameCallback(watch); };
          video.requestVideoFrameCallback(watch);
        }
        video.play().catch((e) => { if (!feed.stopped) cameraTrouble(id, 3, e.name + ': ' + e.message); });
      }).catch(function (e) {
        if (feed.stopped) return;
        const kind = e.name === 'NotAllowedError' || e.name === 'SecurityError' ? 1
          : e.name === 'NotFoundError' || e.name === 'OverconstrainedError' ? 2 : 3;
        cameraTrouble(id, kind, e.name + (e.message ? ': ' + e.message : ''));
      });
    },
    stop(id) {
      const feed = this.feeds.get(id);
      if (!feed) return;
      feed.stopped = true;
      if (feed.stream) feed.stream.getTracks().forEach((t) => t.stop());
      if (feed.video) feed.video.srcObject = null;
      this.feeds.delete(id);
    },
    // A picture newer than the last one copied: its size into the two ints.
    frameSize(id, widthPtr, heightPtr) {
      const feed = this.feeds.get(id);
      const video = feed && feed.video;
      if (!video || video.readyState < 2 || !video.videoWidth || !video.videoHeight) return 0;
      if (video.requestVideoFrameCallback) {
        if (!feed.fresh) return 0;
      } else if (video.currentTime === feed.lastTime) {
        return 0;
      }
      const heap = heap32();
      heap[widthPtr >> 2] = video.videoWidth;
      heap[heightPtr >> 2] = video.videoHeight;
      return 1;
    },
    copy(id, ptr, width, height) {
      const feed = this.feeds.get(id);
      if (!feed || !feed.video) return;
      feed.fresh = false;
      feed.lastTime = feed.video.currentTime;
      if (!feed.canvas || feed.canvas.width !== width || feed.canvas.height !== height) {
        feed.canvas = document.createElement('canvas');
        feed.canvas.width = width;
        feed.canvas.height = height;
        feed.context = feed.canvas.getContext('2d', { willReadFrequently: true });
      }
      feed.context.drawImage(feed.video, 0, 0, width, height);
      const pixels = feed.context.getImageData(0, 0, width, height).data;
      const heap = heapU8(), row = width * 4;
      for (let y = 0; y < height; ++y) heap.set(pixels.subarray(y * row, (y + 1) * row), ptr + (height - 1 - y) * row);
      this.copies += 1;
    },
    torch(id, on) {
      const feed = this.feeds.get(id);
      const track = feed && feed.stream && feed.stream.getVideoTracks()[0];
      const can = track && track.getCapabilities && track.getCapabilities().torch;
      if (!can) return false;
      track.applyConstraints({ advanced: [{ torch: on }] }).catch(() => {});
      return true;
    },
  };

  /* ---- card tray ---- */

  // Without a camera the scan screen shows a table: the player holds up a
  // printed code's card from this tray instead.
  let traySet = 0, trayShown = '';
  function updateTray() {
    const json = text(_kelvorn_card_tray(traySet));
    if (json === trayShown) return;
    trayShown = json;
    const tray = $('tray');
    if (!json) { tray.hidden = true; tray.replaceChildren(); return; }
    const t = JSON.parse(json);
    const message = document.createElement('p');
    message.className = 'tray-message';
    message.textContent = t.message;
    const hint = document.createElement('p');
    hint.className = 'tray-hint';
    hint.textContent = t.hint;
    const sets = document.createElement('div');
    sets.className = 'tray-sets';
    t.sets.forEach(function (name, i) {
      const b = document.createElement('button');
      b.textContent = name;
      b.className = i === t.set ? 'chosen' : '';
      b.addEventListener('click', () => { traySet = i; updateTray(); });
      sets.append(b);
    });
    const cards = document.createElement('div');
    cards.className = 'tray-cards';
    for (const card of t.cards) {
      const b = document.createElement('button');
      b.textContent = card.label;
      b.dataset.index = card.index;
      b.className = card.held ? 'held' : '';
      b.addEventListener('click', () => { page.audio.unlock(); _kelvorn_hold_card(card.held ? -1 : card.index); updateTray(); });
      cards.append(b);
    }
    tray.replaceChildren(message, hint, sets, cards);
    tray.hidden = false;
  }

  /* ---- looking in (tests and debugging) ---- */

  // What a player sees: the screen, the language and the visible texts.
  page.inspect = () => JSON.parse(text(_kelvorn_inspect()) || 'null');
  // Where on the page (CSS pixels) a finger would press the button of that
  // name or label, and the button's size.
  page.findButton = function (target) {
    const json = text(ccall('kelvorn_find_button', 'number', ['string'], [target]));
    if (!json) return null;
    const at = JSON.parse(json), c = canvas(), r = c.getBoundingClientRect();
    const sx = r.width / c.width, sy = r.height / c.height;
    return { x: r.left + at.x * sx, y: r.bottom - at.y * sy, width: at.width * sx, height: at.height * sy };
  };
  page.frameTimes = () => frameTimes.slice();
  page.frames = () => frameCount;

  function setUp() {
    const c = canvas();
    c.addEventListener('pointerdown', pointer(0));
    c.addEventListener('pointermove', pointer(1));
    c.addEventListener('pointerup', pointer(2));
    c.addEventListener('pointercancel', pointer(3));
    c.addEventListener('contextmenu', (e) => e.preventDefault());
    window.addEventListener('keydown', key(true));
    window.addEventListener('keyup', key(false));
    $('typing').addEventListener('input', typed);
    layout();
  }
  if (document.readyState === 'loading') window.addEventListener('DOMContentLoaded', setUp);
  else setUp();
})();

// The page around the WebAssembly module: sizes the canvases (in device pixels), runs one
// frame per animation frame, forwards keys, the mouse and touch, binds the panel's controls to
// the settings, keeps the link in step with the scene, settings and camera, opens and saves
// JSON world documents, and offers window.pendra to scripts that test the page.
'use strict';

(function () {
  const maxDocumentBytes = 64 * 1024 * 1024; // pendra-run's limit; the module holds to it too
  const glCanvas = document.getElementById('gl');
  const textCanvas = document.getElementById('text');
  const text = textCanvas.getContext('2d');
  const view = document.getElementById('view');
  const panel = document.getElementById('panel');
  const sceneList = document.getElementById('scene');
  const messages = document.getElementById('messages');
  const toast = document.getElementById('toast');
  const readout = document.getElementById('readout');
  const notice = document.getElementById('notice');
  const loading = document.getElementById('loading');
  const settingInputs = Array.from(document.querySelectorAll('[data-setting]'));
  const pauseButton = document.getElementById('pause');
  const saveNumbers = document.getElementById('save-numbers');
  const storedDocumentKey = 'pendra.document';

  // What the test scripts read: the last frame's text, frames drawn, the last saved document.
  const state = { frameText: [], frames: 0, lastSaved: null, lastSavedName: null, ready: false,
                  error: null, messages: [] };
  let printed = null; // collects the module's standard output while a document is read
  let M = null;
  let sceneCount = 0;
  let documentName = null; // the opened document's file name, for the session
  let defaults = {};       // every setting as a fresh page has it
  let pixelRatio = 1;
  let toastTimer = 0;

  // The panel's message log, and the same message on top of the canvas, where it is seen
  // whatever the window's size. Notes fade; errors stay until closed or replaced.
  function showMessage(kind, lines) {
    state.messages = lines.slice();
    messages.textContent = '';
    for (const line of lines) {
      const div = document.createElement('div');
      div.className = kind;
      div.textContent = line;
      messages.appendChild(div);
    }
    toast.textContent = lines.join('\n');
    toast.className = kind;
    const close = document.createElement('button');
    close.type = 'button';
    close.className = 'close';
    close.setAttribute('aria-label', 'Close the message');
    close.textContent = '\u00d7';
    close.addEventListener('click', () => { toast.hidden = true; });
    toast.appendChild(close);
    toast.hidden = false;
    clearTimeout(toastTimer);
    if (kind !== 'error') toastTimer = setTimeout(() => { toast.hidden = true; }, 6000);
  }

  function call(name, returnType, types, args) {
    return M.ccall(name, returnType, types, args);
  }
  function sceneTitle(index) { return call('web_scene_title', 'string', ['number'], [index]); }
  function getSetting(name) { return call('web_get_setting', 'number', ['string'], [name]); }
  function setSetting(name, value) {
    return call('web_set_setting', 'number', ['string', 'number'], [name, value]);
  }

  function fillSceneList() {
    sceneList.textContent = '';
    for (let i = 0; i < sceneCount; ++i) {
      sceneList.add(new Option(sceneTitle(i), String(i)));
    }
    if (documentName !== null) {
      sceneList.add(new Option(`${sceneTitle(sceneCount)} (opened document)`, String(sceneCount)));
    }
  }

  // The link: #scene=TITLE (or #document=NAME), then the settings that differ from a fresh
  // page's and the camera when it moved, as name=value pairs joined by &.
  function parseHash() {
    const fields = new Map();
    for (const part of location.hash.replace(/^#/, '').split('&')) {
      if (!part) continue;
      const equals = part.indexOf('=');
      const name = equals < 0 ? part : part.slice(0, equals);
      let value = equals < 0 ? '' : part.slice(equals + 1);
      try { value = decodeURIComponent(value.replace(/\+/g, ' ')); } catch (e) { value = null; }
      fields.set(name, value);
    }
    return fields;
  }

  function currentHash(settings = readSettings()) {
    const index = M._web_scene_index();
    const parts = [];
    if (index < sceneCount) parts.push('scene=' + encodeURIComponent(sceneTitle(index)));
    else parts.push('document=' + encodeURIComponent(documentName || sceneTitle(index)));
    for (const name of Object.keys(defaults)) {
      const value = settings[name];
      if (value !== defaults[name]) parts.push(`${name}=${Math.round(value * 1000) / 1000}`);
    }
    const camera = [0, 1, 2].map((axis) => M._web_camera(axis));
    // A scene switch and Home put the camera at (0, 20) with zoom 1.
    if (camera[0] !== 0 || camera[1] !== 20 || camera[2] !== 1) {
      parts.push('camera=' + camera.map((v) => Number(v.toPrecision(6))).join(','));
    }
    return '#' + parts.join('&');
  }

  // Applies a link's settings and camera; names it does not know are left alone.
  function applyHashSettings(fields) {
    for (const [name, value] of fields) {
      if (name in defaults && value !== null && value !== '' && Number.isFinite(Number(value))) {
        setSetting(name, Number(value));
      }
    }
    const camera = fields.get('camera');
    if (camera) {
      const [x, y, zoom] = camera.split(',').map(Number);
      if ([x, y, zoom].every(Number.isFinite) && zoom > 0) M._web_set_camera(x, y, zoom);
    }
  }

  // The scene a link names: its row, or -1 with the reason shown.
  function sceneFromHash(fields) {
    if (fields.has('document')) {
      const name = fields.get('document');
      let stored = null;
      try { stored = JSON.parse(sessionStorage.getItem(storedDocumentKey) || 'null'); } catch (e) { stored = null; }
      if (stored && stored.name === name) return { document: stored };
      showMessage('error', [`The link names the document "${name}", which this browser tab no longer has: ` +
                            'open the file again (Open\u2026 or drop it on the canvas).']);
      return { index: -1 };
    }
    if (!fields.has('scene')) return { index: -1 };
    const title = fields.get('scene');
    for (let i = 0; i < sceneCount; ++i) {
      if (sceneTitle(i) === title) return { index: i };
    }
    const shown = title === null ? fields.get('scene') : title;
    showMessage('error', [`There is no scene called "${shown === null ? '(a broken link)' : shown}". ` +
                          'Pick one from the list of Tests.']);
    return { index: -1, missing: true };
  }

  function resize() {
    pixelRatio = Math.min(4, Math.max(1, window.devicePixelRatio || 1));
    const width = Math.max(1, view.clientWidth);
    const height = Math.max(1, view.clientHeight);
    for (const canvas of [glCanvas, textCanvas]) {
      canvas.width = Math.round(width * pixelRatio);
      canvas.height = Math.round(height * pixelRatio);
    }
    // The module works in CSS pixels; the text canvas draws them at the device's density.
    text.setTransform(pixelRatio, 0, 0, pixelRatio, 0, 0);
    if (M) M._web_resize(width, height);
  }

  // The settings of the last frame, read in one call into the module's memory.
  let settingNames = [];
  let settingValues = null; // pointer to the module's doubles
  let frameSettings = {};
  function readSettings() {
    const values = new Float64Array(M.HEAPU8.buffer, settingValues, settingNames.length);
    M._web_settings(settingValues);
    frameSettings = {};
    settingNames.forEach((name, i) => { frameSettings[name] = values[i]; });
    return frameSettings;
  }

  // The controls show the settings after every frame: keys and scenes change them too.
  function syncControls() {
    const settings = readSettings();
    for (const input of settingInputs) {
      const value = settings[input.dataset.setting];
      if (input.type === 'checkbox') {
        input.checked = value !== 0;
      } else if (document.activeElement !== input) {
        input.value = String(Math.round(value * 1000) / 1000);
      }
    }
    pauseButton.classList.toggle('active', settings.paused !== 0);
    pauseButton.setAttribute('aria-pressed', settings.paused !== 0 ? 'true' : 'false');
    const index = M._web_scene_index();
    if (sceneList.value !== String(index) && document.activeElement !== sceneList) {
      sceneList.value = String(index);
    }
    const hash = currentHash(settings);
    if (location.hash !== hash) history.replaceState(null, '', hash);
  }

  // Frames per second over the last second, and the engine's step time.
  const frameTimes = [];
  function updateReadout(now, stepMs) {
    frameTimes.push(now);
    while (frameTimes.length > 0 && now - frameTimes[0] > 1000) frameTimes.shift();
    if (state.frames % 15 === 0) {
      readout.textContent = `${frameTimes.length} fps  step ${stepMs.toFixed(2)} ms`;
    }
  }

  function frame(now) {
    text.clearRect(0, 0, textCanvas.width, textCanvas.height);
    text.font = '13px monospace';
    state.frameText = [];
    try {
      M._web_frame();
    } catch (error) {
      // The module cannot go on after a trap; say so instead of freezing silently.
      state.error = 'The simulation stopped: ' + error;
      showMessage('error', [state.error, 'Reload the page to start again.']);
      return;
    }
    state.frames += 1;
    syncControls();
    updateReadout(now, M._web_step_time());
    requestAnimationFrame(frame);
  }

  function drawText(onScreen, x, y, line, r, g, b) {
    state.frameText.push({ onScreen, x, y, text: line });
    text.fillStyle = `rgb(${r * 255}, ${g * 255}, ${b * 255})`;
    text.fillText(line, x, y);
  }

  function openDocument(bytes, name, remember = true) {
    printed = [];
    let opened = 0;
    let reason = '';
    const pointer = M._malloc(bytes.length + 1);
    try {
      M.HEAPU8.set(bytes, pointer);
      M.HEAPU8[pointer + bytes.length] = 0;
      opened = call('web_open_document', 'number', ['number', 'number', 'string'],
                    [pointer, bytes.length, name]);
      reason = call('web_result', 'string', [], []);
    } finally {
      M._free(pointer);
      // A document read no further than its limit leaves nothing behind.
    }
    const notes = printed;
    printed = null;
    if (opened) {
      documentName = name;
      fillSceneList();
      sceneList.value = String(sceneCount);
      showMessage('note', [`Opened ${name}`].concat(notes));
      if (remember) {
        // Kept for this tab, so that a reload of its link opens it again.
        try {
          sessionStorage.setItem(storedDocumentKey, JSON.stringify({ name, text: new TextDecoder().decode(bytes) }));
        } catch (e) {
          sessionStorage.removeItem(storedDocumentKey);
        }
      }
    } else {
      showMessage('error', [reason || `'${name}' is not a valid JSON world document`].concat(notes));
    }
    return opened !== 0;
  }

  function openFile(file) {
    if (!file) return;
    if (file.size > maxDocumentBytes) {
      showMessage('error', [`cannot read '${file.name}': larger than the limit of ${maxDocumentBytes} bytes`]);
      return;
    }
    file.arrayBuffer().then(
      (buffer) => openDocument(new Uint8Array(buffer), file.name),
      (error) => showMessage('error', [`cannot read '${file.name}': ${error}`]));
  }

  // The file name of a save: the scene's title, or the opened document's name.
  function saveName(decimal) {
    const index = M._web_scene_index();
    let base = index < sceneCount ? sceneTitle(index) : (documentName || 'world').replace(/\.json$/i, '');
    base = base.replace(/[^A-Za-z0-9_.-]+/g, '-').replace(/^-+|-+$/g, '') || 'world';
    return base + (decimal ? '-decimal' : '') + '.json';
  }

  function saveDocument() {
    const decimal = saveNumbers.value === 'decimal';
    const json = call('web_save_document', 'string', ['number'], [decimal ? 1 : 0]);
    state.lastSaved = json;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([json], { type: 'application/json' }));
    link.download = saveName(decimal);
    state.lastSavedName = link.download;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
    showMessage('note', [`Saved ${link.download}`]);
  }

  // Keys as the desktop shell receives them: characters, then the special keys it knows.
  const specialKeys = { ArrowLeft: 100, ArrowUp: 101, ArrowRight: 102, ArrowDown: 103, Home: 106, F1: 1 };
  function keyCode(event) {
    if (event.key === 'Escape') return 27;
    if (event.key.length === 1 && event.key.charCodeAt(0) < 128) return event.key.charCodeAt(0);
    return -1;
  }
  // The shell's keys belong to the canvas and the page; a focused control keeps its own
  // (Space presses a button, arrows move in a list) and fires no bomb.
  function forControl(event) {
    const target = event.target;
    return target instanceof Element && target !== glCanvas && target !== document.body &&
           target.closest('input, select, button, textarea, label, a') !== null;
  }

  // Pointers on the canvas: a mouse's buttons as the desktop's; one finger or a pen drags
  // like the left button; two fingers pan (their midpoint drags the world) and pinch-zoom
  // about their midpoint.
  const pointers = new Map(); // pointerId -> {x, y, button}
  let twoFinger = null;       // {distance} while two touches are down
  function canvasPoint(event) {
    const rect = glCanvas.getBoundingClientRect();
    return [Math.round(event.clientX - rect.left), Math.round(event.clientY - rect.top)];
  }
  function modifiers(event) {
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0);
  }
  function touches() {
    return Array.from(pointers.values()).filter((p) => p.touch);
  }
  function midpoint(list) {
    return [Math.round((list[0].x + list[1].x) / 2), Math.round((list[0].y + list[1].y) / 2)];
  }
  function spread(list) {
    return Math.max(1, Math.hypot(list[0].x - list[1].x, list[0].y - list[1].y));
  }

  function bindPointers() {
    glCanvas.addEventListener('pointerdown', (event) => {
      const touch = event.pointerType === 'touch';
      const button = touch || event.pointerType === 'pen' ? 0 : event.button;
      if (button !== 0 && button !== 2) return;
      event.preventDefault();
      glCanvas.focus({ preventScroll: true });
      try { glCanvas.setPointerCapture(event.pointerId); } catch (e) { /* synthetic pointers */ }
      const [x, y] = canvasPoint(event);
      pointers.set(event.pointerId, { x, y, button, touch });
      const fingers = touches();
      if (touch && fingers.length === 2) {
        // The first finger's drag ends where it is; the pair now pans and zooms.
        const first = fingers[0];
        M._web_mouse(0, 1, 0, first.x, first.y);
        const [cx, cy] = midpoint(fingers);
        M._web_mouse(2, 0, 0, cx, cy);
        twoFinger = { distance: spread(fingers) };
        return;
      }
      if (touch && fingers.length > 2) return;
      M._web_mouse(button, 0, touch ? 0 : modifiers(event), x, y);
    });
    const move = (event) => {
      const pointer = pointers.get(event.pointerId);
      if (!pointer) return;
      const [x, y] = canvasPoint(event);
      pointer.x = x;
      pointer.y = y;
      const fingers = touches();
      if (twoFinger && fingers.length >= 2) {
        const [cx, cy] = midpoint(fingers);
        const distance = spread(fingers);
        M._web_zoom_at(twoFinger.distance / distance, cx, cy);
        twoFinger.distance = distance;
        M._web_mouse_motion(cx, cy);
        return;
      }
      if (twoFinger) return;
      M._web_mouse_motion(x, y);
    };
    glCanvas.addEventListener('pointermove', move);
    const up = (event) => {
      const pointer = pointers.get(event.pointerId);
      if (!pointer) return;
      const [x, y] = canvasPoint(event);
      pointers.delete(event.pointerId);
      if (twoFinger) {
        if (touches().length < 2) {
          M._web_mouse(2, 1, 0, x, y);
          twoFinger = null;
          // The finger left on the glass does nothing until it is lifted.
          for (const [id, p] of pointers) if (p.touch) pointers.set(id, { ...p, spent: true });
        }
        return;
      }
      if (pointer.spent) return;
      M._web_mouse(pointer.button, 1, pointer.touch ? 0 : modifiers(event), x, y);
    };
    glCanvas.addEventListener('pointerup', up);
    glCanvas.addEventListener('pointercancel', up);
    glCanvas.addEventListener('contextmenu', (event) => event.preventDefault());
    // The wheel zooms by how far it turned, about the pointer: a trackpad's many small
    // events add up to what one notch of a mouse wheel does over the same distance.
    glCanvas.addEventListener('wheel', (event) => {
      event.preventDefault();
      const pixels = event.deltaY * (event.deltaMode === 1 ? 33 : event.deltaMode === 2 ? 400 : 1);
      if (pixels === 0) return;
      const [x, y] = canvasPoint(event);
      M._web_zoom_at(Math.pow(1.1, Math.max(-10, Math.min(10, pixels / 100))), x, y);
    }, { passive: false });
  }

  function bindInput() {
    window.addEventListener('keydown', (event) => {
      if (event.ctrlKey || event.metaKey || event.altKey) return;
      if (forControl(event)) return;
      if (event.key in specialKeys) {
        M._web_special_key(specialKeys[event.key]);
        event.preventDefault();
        return;
      }
      const code = keyCode(event);
      if (code < 0) return;
      M._web_key(code);
      event.preventDefault();
    });
    window.addEventListener('keyup', (event) => {
      if (forControl(event)) return;
      const code = keyCode(event);
      if (code >= 0) M._web_key_up(code);
    });
    bindPointers();

    // A file dropped beside the canvas must not replace the page.
    for (const type of ['dragover', 'drop']) {
      window.addEventListener(type, (event) => event.preventDefault());
    }
    glCanvas.addEventListener('dragover', (event) => {
      event.preventDefault();
      view.classList.add('drop-target');
    });
    glCanvas.addEventListener('dragleave', () => view.classList.remove('drop-target'));
    glCanvas.addEventListener('drop', (event) => {
      event.preventDefault();
      view.classList.remove('drop-target');
      const files = event.dataTransfer ? event.dataTransfer.files : null;
      if (files && files.length > 0) openFile(files[0]);
    });
    const fileInput = document.getElementById('open');
    document.getElementById('open-button').addEventListener('click', () => fileInput.click());
    fileInput.addEventListener('change', (event) => {
      openFile(event.target.files[0]);
      event.target.value = '';
    });

    sceneList.addEventListener('change', () => {
      const index = Number(sceneList.value);
      if (index < sceneCount) M._web_select_scene(index);
      else M._web_select_document();
    });
    window.addEventListener('hashchange', () => {
      const fields = parseHash();
      if (location.hash === currentHash()) return;
      const target = sceneFromHash(fields);
      if (target.index >= 0) M._web_select_scene(target.index);
      else if (target.document) openDocument(new TextEncoder().encode(target.document.text), target.document.name, false);
      applyHashSettings(fields);
    });
    for (const input of settingInputs) {
      input.addEventListener('change', () => {
        const name = input.dataset.setting;
        if (input.type === 'checkbox') {
          setSetting(name, input.checked ? 1 : 0);
          return;
        }
        // An empty or unreadable field keeps the value the setting has.
        const wanted = input.value.trim() === '' ? NaN : Number(input.value);
        const value = Number.isFinite(wanted) ? setSetting(name, wanted) : getSetting(name);
        input.value = String(Math.round(value * 1000) / 1000);
      });
    }
    const buttonActions = { pause: () => M._web_pause(), 'single-step': () => M._web_single_step(),
                            restart: () => M._web_restart(), bomb: () => M._web_key(32),
                            fit: () => M._web_key(118),
                            save: saveDocument };
    for (const [id, action] of Object.entries(buttonActions)) {
      document.getElementById(id).addEventListener('click', action);
    }
    // The shell's help overlay, as ? or h on the canvas shows it.
    document.getElementById('help-button').addEventListener('click', () => M._web_key(63));
    window.addEventListener('resize', resize);
    if (window.matchMedia) {
      // A move to a screen of another density changes devicePixelRatio without a resize.
      const watch = () => {
        const query = window.matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
        query.addEventListener('change', () => { resize(); watch(); }, { once: true });
      };
      watch();
    }
  }

  function setControlsEnabled(enabled) {
    for (const control of panel.querySelectorAll('input, select, button')) control.disabled = !enabled;
  }

  window.pendra = {
    state,
    checksum: () => call('web_checksum', 'string', [], []),
    runChecksum: (index, steps) => call('web_run_checksum', 'string', ['number', 'number'], [index, steps]),
    // A snapshot's bytes restored in this build and stepped: the checksum, or why it was refused.
    snapshotChecksum: (bytes, steps) => {
      const at = M._malloc(Math.max(bytes.length, 1));
      M.HEAPU8.set(bytes, at);
      try {
        return call('web_snapshot_checksum', 'string', ['number', 'number', 'number'],
                    [at, bytes.length, steps]);
      } finally {
        M._free(at);
      }
    },
    // The snapshot this build writes of a scene after steps frames (as pendra-run --snapshot-out).
    sceneSnapshot: (index, steps) => {
      const size = M._web_run_snapshot(index, steps);
      return M.HEAPU8.slice(M._web_snapshot_data(), M._web_snapshot_data() + size);
    },
    bench: (world, steps) => M._web_bench(world, steps),
    benchScene: (title, leadIn, frames) =>
      call('web_bench_scene', 'number', ['string', 'number', 'number'], [title, leadIn, frames]),
    sceneTitles: () => Array.from({ length: sceneCount }, (_, i) => sceneTitle(i)),
    sceneIndex: () => M._web_scene_index(),
    setting: getSetting,
    camera: () => [0, 1, 2].map((axis) => M._web_camera(axis)),
    stepsTaken: () => M._web_steps_taken(),
    helpShown: () => M._web_help_shown() !== 0,
    isDragging: () => M._web_is_dragging() !== 0,
    bodies: () => Array.from({ length: M._web_body_count() }, (_, i) => ({
      type: M._web_body_type(i),
      x: M._web_body_position(i, 0), y: M._web_body_position(i, 1),
      screenX: M._web_body_position(i, 2), screenY: M._web_body_position(i, 3),
    })),
    openText: (json, name) => openDocument(new TextEncoder().encode(json), name),
    openBytes: (bytes, name) => openDocument(bytes, name),
    save: (decimal) => call('web_save_document', 'string', ['number'], [decimal ? 1 : 0]),
    link: () => currentHash(),
  };

  setControlsEnabled(false);
  createPendra({
    print: (line) => { if (printed) printed.push(line); else console.log(line); },
    printErr: (line) => console.warn(line),
    pendraText: drawText,
  }).then((module) => {
    M = module;
    sceneCount = M._web_scene_count();
    settingNames = call('web_setting_names', 'string', [], []).split(',');
    settingValues = M._malloc(8 * settingNames.length);
    fillSceneList();
    text.font = '13px monospace';
    resize();
    const width = Math.max(1, view.clientWidth);
    const height = Math.max(1, view.clientHeight);
    const fields = parseHash();
    const target = sceneFromHash(fields);
    loading.hidden = true;
    if (!call('web_start', 'number', ['string', 'number', 'number', 'number'],
              ['#gl', Math.max(0, target.index || 0), width, height])) {
      state.error = 'This browser has no WebGL 2, which the page needs to draw the simulation.';
      notice.textContent = state.error + ' Try a current Firefox, Chrome, Edge or Safari, ' +
                           'or turn on hardware acceleration.';
      notice.hidden = false;
      showMessage('error', [state.error]);
      return;
    }
    for (const input of settingInputs) defaults[input.dataset.setting] = getSetting(input.dataset.setting);
    bindInput();
    setControlsEnabled(true);
    if (target.document) openDocument(new TextEncoder().encode(target.document.text), target.document.name, false);
    if (target.missing) sceneList.focus();
    applyHashSettings(fields);
    syncControls();
    state.ready = true;
    requestAnimationFrame(frame);
  }, (error) => {
    loading.hidden = true;
    state.error = String(error);
    notice.textContent = 'The simulation did not load: ' + error;
    notice.hidden = false;
    showMessage('error', ['The module did not load: ' + error]);
  });
})();

// The page around the simulation, which steps in a worker (worker.js) so that a heavy world
// never holds up the page: sizes the canvases (in device pixels), asks for one frame per
// animation frame and draws each as it comes (renderer.js), forwards keys, the mouse and
// touch, binds the panel's controls to the settings, keeps the link in step with the scene,
// settings and camera, opens and saves JSON world documents, and offers window.pendra to
// scripts that test the page (its queries answer with promises, in the order asked).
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
  // drawTime: what the last frame took on the page's thread (drawing, text, panel), ms.
  const state = { frameText: [], frames: 0, lastSaved: null, lastSavedName: null, ready: false,
                  error: null, messages: [], drawTime: 0 };
  let worker = null;
  let renderer = null;
  let titles = [];         // the registry's scenes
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

  // Messages to the worker, numbered in the order sent; it handles them in that order. A
  // message with an id is answered, and ask's promise settles with the answer.
  let sent = 0;
  let controlSent = 0; // the last message that may change what the panel shows
  let asked = 0;
  const answers = new Map();
  function post(message, transfer = []) {
    message.seq = ++sent;
    worker.postMessage(message, transfer);
    return message.seq;
  }
  // changes: the message may change a setting or the scene.
  function ask(message, transfer = [], changes = false) {
    return new Promise((resolve, reject) => {
      message.id = ++asked;
      answers.set(message.id, { resolve, reject });
      post(message, transfer);
      if (changes) controlSent = sent;
    });
  }
  // A web_ function of the module with numbers for arguments, unanswered. The pointer's
  // drags and the wheel change no control, so frames asked for before them still sync the
  // panel.
  function send(name, ...args) {
    post({ op: 'call', name, args });
    if (!/^web_(mouse|mouse_motion|zoom_at)$/.test(name)) controlSent = sent;
  }
  function askCall(name, ret, types, args, changes = false) {
    return ask({ op: 'call', name, ret, types, args }, [], changes).then((answer) => answer.result);
  }
  function sceneTitle(index) {
    return index < sceneCount ? titles[index] : documentName || 'JSON document';
  }
  function getSetting(name) { return askCall('web_get_setting', 'number', ['string'], [name]); }
  function setSetting(name, value) {
    return askCall('web_set_setting', 'number', ['string', 'number'], [name, value], true);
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

  function currentHash(settings = mirror.settings) {
    const index = mirror.sceneIndex;
    const parts = [];
    if (index < sceneCount) parts.push('scene=' + encodeURIComponent(sceneTitle(index)));
    else parts.push('document=' + encodeURIComponent(documentName || sceneTitle(index)));
    for (const name of Object.keys(defaults)) {
      const value = settings[name];
      if (value !== defaults[name]) parts.push(`${name}=${Math.round(value * 1000) / 1000}`);
    }
    const camera = mirror.camera;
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
      if ([x, y, zoom].every(Number.isFinite) && zoom > 0) send('web_set_camera', x, y, zoom);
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
    // A title in another case is offered, as pendra-run offers it.
    let near = '';
    for (let i = 0; i < sceneCount && title !== null; ++i) {
      if (sceneTitle(i).toLowerCase() === title.toLowerCase()) near = ` Did you mean "${sceneTitle(i)}"?`;
    }
    showMessage('error', [`There is no scene called "${shown === null ? '(a broken link)' : shown}".${near} ` +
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
    if (shellStarted) send('web_resize', width, height);
  }

  // What the worker last said of the settings and the running scene (web_settings and
  // web_status, sent with every frame and answer of status).
  let settingNames = [];
  const mirror = { settings: {}, sceneIndex: 0, camera: [0, 20, 1], stepTime: 0, stepsTaken: 0,
                   helpShown: false, dragging: false, bodyCount: 0 };
  function takeStatus(values) {
    const settings = {};
    settingNames.forEach((name, i) => { settings[name] = values[i]; });
    const rest = values.slice(settingNames.length);
    Object.assign(mirror, { settings, sceneIndex: rest[0], camera: [rest[1], rest[2], rest[3]], stepTime: rest[4],
                            stepsTaken: rest[5], helpShown: rest[6] !== 0, dragging: rest[7] !== 0,
                            bodyCount: rest[8] });
    return mirror;
  }
  function askStatus() {
    return ask({ op: 'status' }).then((answer) => takeStatus(answer.status));
  }

  // The controls show the settings after every frame: keys and scenes change them too.
  function syncControls() {
    const settings = mirror.settings;
    for (const input of settingInputs) {
      const value = settings[input.dataset.setting];
      if (input.type === 'checkbox') {
        input.checked = value !== 0;
      } else if (document.activeElement !== input) {
        input.value = String(Math.round(value * 1000) / 1000);
      }
    }
    // The soft-step solver runs sub-steps instead of iterations: the unused ones grey out.
    const softStep = settings.solver !== 0;
    for (const input of settingInputs) {
      const name = input.dataset.setting;
      const idle = name === 'subSteps' ? !softStep : (name === 'velocityIters' || name === 'positionIters') && softStep;
      input.parentElement.classList.toggle('idle', idle);
    }
    pauseButton.classList.toggle('active', settings.paused !== 0);
    pauseButton.setAttribute('aria-pressed', settings.paused !== 0 ? 'true' : 'false');
    const index = mirror.sceneIndex;
    if (sceneList.value !== String(index) && document.activeElement !== sceneList) {
      sceneList.value = String(index);
    }
    const hash = currentHash(settings);
    if (location.hash !== hash) history.replaceState(null, '', hash);
  }

  // Frames per second over the last second, and the engine's step time.
  const frameTimes = [];
  let readoutShown = -Infinity;
  function updateReadout(now, stepMs) {
    frameTimes.push(now);
    while (frameTimes.length > 0 && now - frameTimes[0] > 1000) frameTimes.shift();
    // Four times a second, however slow the frames.
    if (now - readoutShown >= 250) {
      readoutShown = now;
      readout.textContent = `${frameTimes.length} fps  step ${stepMs.toFixed(2)} ms`;
    }
  }

  // One frame asked of the worker at a time, at most one an animation frame; each is drawn
  // as it comes. Input goes to the worker between frames meanwhile.
  let framePending = false;
  let spareVertices = null; // the last frame's buffer, drawn: the worker fills it again
  let running = false;
  let shellStarted = false; // the worker's shell exists: resizes go to it
  function tick() {
    if (!running) return;
    if (!framePending) {
      framePending = true;
      const spare = spareVertices;
      spareVertices = null;
      post({ op: 'frame', spare }, spare ? [spare] : []);
    }
    requestAnimationFrame(tick);
  }

  function drawFrame(answer) {
    framePending = false;
    if (answer.error !== undefined) {
      // The module cannot go on after a trap; say so instead of freezing silently.
      running = false;
      state.error = 'The simulation stopped: ' + answer.error;
      showMessage('error', [state.error, 'Reload the page to start again.']);
      return;
    }
    const drawStart = performance.now();
    renderer.draw(answer, pixelRatio);
    spareVertices = answer.vertices;
    text.clearRect(0, 0, textCanvas.width, textCanvas.height);
    text.font = '13px monospace';
    state.frameText = [];
    for (const [onScreen, x, y, line, r, g, b] of answer.texts) drawText(onScreen, x, y, line, r, g, b);
    takeStatus(answer.status);
    // The help's backdrop spans the view's top; the readout would sit on its lines.
    readout.hidden = mirror.helpShown;
    state.frames += 1;
    // A frame made before the latest change of a control would show the old value.
    if (answer.seq >= controlSent) syncControls();
    state.drawTime = performance.now() - drawStart;
    updateReadout(performance.now(), mirror.stepTime);
  }

  function drawText(onScreen, x, y, line, r, g, b) {
    state.frameText.push({ onScreen, x, y, text: line });
    text.fillStyle = `rgb(${r * 255}, ${g * 255}, ${b * 255})`;
    text.fillText(line, x, y);
  }

  // Reads a document in the worker; settles with whether it runs.
  function openDocument(bytes, name, remember = true) {
    const copy = Uint8Array.from(bytes);
    return ask({ op: 'open', bytes: copy, name }, [copy.buffer], true).then((answer) => {
      const { opened, reason, printed } = answer.result;
      if (opened) {
        documentName = name;
        fillSceneList();
        sceneList.value = String(sceneCount);
        showMessage('note', [`Opened ${name}`].concat(printed));
        if (remember) {
          // Kept for this tab, so that a reload of its link opens it again.
          try {
            sessionStorage.setItem(storedDocumentKey, JSON.stringify({ name, text: new TextDecoder().decode(bytes) }));
          } catch (e) {
            sessionStorage.removeItem(storedDocumentKey);
          }
        }
      } else {
        showMessage('error', [reason || `'${name}' is not a valid JSON world document`].concat(printed));
      }
      return opened;
    });
  }

  function openFile(file) {
    if (!file) return;
    if (file.size > maxDocumentBytes) {
      showMessage('error', [`cannot read '${file.name}': larger than the limit of ${maxDocumentBytes} bytes`]);
      return;
    }
    file.arrayBuffer().then(
      (buffer) => {
        const bytes = new Uint8Array(buffer);
        return isRecording(bytes) ? replayRecording(bytes, file.name) : openDocument(bytes, file.name);
      },
      (error) => showMessage('error', [`cannot read '${file.name}': ${error}`]));
  }

  // A session recording (the testbed's F7, pendra-run --record) starts with these bytes.
  const recordingMagic = 'PESESSIO';
  function isRecording(bytes) {
    return bytes.length >= recordingMagic.length &&
      [...recordingMagic].every((c, i) => bytes[i] === c.charCodeAt(0));
  }
  // Replays a recording in the page's shell; the canvas then says whether it ends on the
  // recorded bits.
  function replayRecording(bytes, name) {
    const copy = Uint8Array.from(bytes);
    return ask({ op: 'replay', bytes: copy }, [copy.buffer], true).then((answer) => {
      const { replaying, reason } = answer.result;
      if (replaying) showMessage('note', [`Replaying ${name}`]);
      else showMessage('error', [`cannot replay '${name}': ${reason}`]);
      return replaying;
    });
  }

  // The file name of a save: the scene's title, or the opened document's name.
  function saveName(decimal) {
    const index = mirror.sceneIndex;
    let base = index < sceneCount ? sceneTitle(index) : (documentName || 'world').replace(/\.json$/i, '');
    base = base.replace(/[^A-Za-z0-9_.-]+/g, '-').replace(/^-+|-+$/g, '') || 'world';
    return base + (decimal ? '-decimal' : '') + '.json';
  }

  async function saveDocument() {
    const decimal = saveNumbers.value === 'decimal';
    const json = await askCall('web_save_document', 'string', ['number'], [decimal ? 1 : 0]);
    await askStatus(); // the name of the scene saved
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
        send('web_mouse', 0, 1, 0, first.x, first.y);
        const [cx, cy] = midpoint(fingers);
        send('web_mouse', 2, 0, 0, cx, cy);
        twoFinger = { distance: spread(fingers) };
        return;
      }
      if (touch && fingers.length > 2) return;
      send('web_mouse', button, 0, touch ? 0 : modifiers(event), x, y);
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
        send('web_zoom_at', twoFinger.distance / distance, cx, cy);
        twoFinger.distance = distance;
        send('web_mouse_motion', cx, cy);
        return;
      }
      if (twoFinger) return;
      send('web_mouse_motion', x, y);
    };
    glCanvas.addEventListener('pointermove', move);
    const up = (event) => {
      const pointer = pointers.get(event.pointerId);
      if (!pointer) return;
      const [x, y] = canvasPoint(event);
      pointers.delete(event.pointerId);
      if (twoFinger) {
        if (touches().length < 2) {
          send('web_mouse', 2, 1, 0, x, y);
          twoFinger = null;
          // The finger left on the glass does nothing until it is lifted.
          for (const [id, p] of pointers) if (p.touch) pointers.set(id, { ...p, spent: true });
        }
        return;
      }
      if (pointer.spent) return;
      send('web_mouse', pointer.button, 1, pointer.touch ? 0 : modifiers(event), x, y);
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
      send('web_zoom_at', Math.pow(1.1, Math.max(-10, Math.min(10, pixels / 100))), x, y);
    }, { passive: false });
  }

  function bindInput() {
    window.addEventListener('keydown', (event) => {
      if (event.ctrlKey || event.metaKey || event.altKey) return;
      if (forControl(event)) return;
      if (event.key in specialKeys) {
        send('web_special_key', specialKeys[event.key]);
        event.preventDefault();
        return;
      }
      const code = keyCode(event);
      if (code < 0) return;
      send('web_key', code);
      event.preventDefault();
    });
    window.addEventListener('keyup', (event) => {
      if (forControl(event)) return;
      const code = keyCode(event);
      if (code >= 0) send('web_key_up', code);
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
      if (index < sceneCount) send('web_select_scene', index);
      else send('web_select_document');
    });
    window.addEventListener('hashchange', async () => {
      const fields = parseHash();
      if (location.hash === currentHash()) return;
      const target = sceneFromHash(fields);
      if (target.index >= 0) send('web_select_scene', target.index);
      else if (target.document) await openDocument(new TextEncoder().encode(target.document.text), target.document.name, false);
      applyHashSettings(fields);
    });
    for (const input of settingInputs) {
      input.addEventListener('change', async () => {
        const name = input.dataset.setting;
        if (input.type === 'checkbox') {
          setSetting(name, input.checked ? 1 : 0);
          return;
        }
        // An empty or unreadable field keeps the value the setting has.
        const wanted = input.value.trim() === '' ? NaN : Number(input.value);
        const value = await (Number.isFinite(wanted) ? setSetting(name, wanted) : getSetting(name));
        input.value = String(Math.round(value * 1000) / 1000);
      });
    }
    const buttonActions = { pause: () => send('web_pause'), 'single-step': () => send('web_single_step'),
                            restart: () => send('web_restart'), bomb: () => send('web_key', 32),
                            fit: () => send('web_key', 118),
                            save: saveDocument };
    for (const [id, action] of Object.entries(buttonActions)) {
      document.getElementById(id).addEventListener('click', action);
    }
    // The shell's help overlay, as ? or h on the canvas shows it.
    document.getElementById('help-button').addEventListener('click', () => send('web_key', 63));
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

  // Whether a frame the worker is making is awaited: what a test of responsiveness reads.
  state.framePending = () => framePending;
  window.pendra = {
    state,
    checksum: () => askCall('web_checksum', 'string', [], []),
    runChecksum: (index, steps) => askCall('web_run_checksum', 'string', ['number', 'number'], [index, steps]),
    runChecksumSoftStep: (index, steps, subSteps) =>
      askCall('web_run_checksum_soft_step', 'string', ['number', 'number', 'number'], [index, steps, subSteps]),
    // A snapshot's bytes restored in this build and stepped: the checksum, or why it was refused.
    snapshotChecksum: (bytes, steps) => ask({ op: 'snapshot', bytes: Uint8Array.from(bytes), steps })
      .then((answer) => answer.result),
    // The snapshot this build writes of a scene after steps frames (as pendra-run --snapshot-out).
    sceneSnapshot: (index, steps) => ask({ op: 'sceneSnapshot', index, steps }).then((answer) => answer.result),
    bench: (world, steps) => askCall('web_bench', 'number', ['number', 'number'], [world, steps]),
    benchScene: (title, leadIn, frames) =>
      askCall('web_bench_scene', 'number', ['string', 'number', 'number'], [title, leadIn, frames]),
    sceneTitles: () => titles.slice(),
    sceneIndex: () => askStatus().then((m) => m.sceneIndex),
    setting: getSetting,
    camera: () => askStatus().then((m) => m.camera.slice()),
    stepsTaken: () => askStatus().then((m) => m.stepsTaken),
    helpShown: () => askStatus().then((m) => m.helpShown),
    isDragging: () => askStatus().then((m) => m.dragging),
    bodies: () => ask({ op: 'bodies' }).then((answer) => answer.result),
    openText: (json, name) => openDocument(new TextEncoder().encode(json), name),
    openBytes: (bytes, name) => openDocument(bytes, name),
    save: (decimal) => askCall('web_save_document', 'string', ['number'], [decimal ? 1 : 0]),
    link: () => askStatus().then(() => currentHash()),
  };

  function failed(error) {
    loading.hidden = true;
    state.error = String(error);
    notice.textContent = 'The simulation did not load: ' + error;
    notice.hidden = false;
    showMessage('error', ['The module did not load: ' + error]);
  }

  // Runs the page once the worker's module is ready.
  async function begin(ready) {
    titles = ready.titles;
    sceneCount = titles.length;
    settingNames = ready.settingNames;
    fillSceneList();
    text.font = '13px monospace';
    resize();
    const width = Math.max(1, view.clientWidth);
    const height = Math.max(1, view.clientHeight);
    const fields = parseHash();
    const target = sceneFromHash(fields);
    const started = await ask({ op: 'start', index: Math.max(0, target.index || 0), width, height });
    takeStatus(started.status);
    shellStarted = true;
    // The window may have changed while the shell started.
    if (view.clientWidth !== width || view.clientHeight !== height) resize();
    loading.hidden = true;
    for (const input of settingInputs) defaults[input.dataset.setting] = mirror.settings[input.dataset.setting];
    bindInput();
    setControlsEnabled(true);
    if (target.document) await openDocument(new TextEncoder().encode(target.document.text), target.document.name, false);
    if (target.missing) sceneList.focus();
    applyHashSettings(fields);
    await askStatus();
    syncControls();
    state.ready = true;
    running = true;
    requestAnimationFrame(tick);
  }

  setControlsEnabled(false);
  renderer = createRenderer(glCanvas);
  if (!renderer) {
    loading.hidden = true;
    state.error = 'This browser has no WebGL 2, which the page needs to draw the simulation.';
    notice.textContent = state.error + ' Try a current Firefox, Chrome, Edge or Safari, ' +
                         'or turn on hardware acceleration.';
    notice.hidden = false;
    showMessage('error', [state.error]);
    return;
  }
  worker = new Worker('worker.js');
  worker.onmessage = (event) => {
    const answer = event.data;
    if (answer.op === 'ready') {
      begin(answer).catch(failed);
    } else if (answer.op === 'failed') {
      failed(answer.error);
    } else if (answer.op === 'frame') {
      drawFrame(answer);
    } else if (answer.id !== undefined && answers.has(answer.id)) {
      const { resolve, reject } = answers.get(answer.id);
      answers.delete(answer.id);
      if (answer.error !== undefined) reject(new Error(answer.error));
      else resolve(answer);
    } else if (answer.error !== undefined) {
      console.warn('the simulation: ' + answer.error);
    }
  };
  worker.onerror = (event) => failed(event.message || 'the worker did not start');
  // The page fetches the module's binary and hands it over: it is the page's own request.
  fetch('pendra.wasm').then((response) => {
    if (!response.ok) throw new Error(`pendra.wasm: ${response.status} ${response.statusText}`);
    return response.arrayBuffer();
  }).then((wasm) => worker.postMessage({ op: 'load', wasm }, [wasm]), failed);
})();

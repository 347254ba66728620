// The page around the WebAssembly module: sizes the canvases, runs one frame per animation
// frame, forwards keys and the mouse, binds the panel's controls to the settings, opens and
// saves JSON world documents, and offers window.pendra to scripts that test the page.
'use strict';

(function () {
  const maxDocumentBytes = 16 * 1024 * 1024; // the module refuses larger documents as well
  const glCanvas = document.getElementById('gl');
  const textCanvas = document.getElementById('text');
  const text = textCanvas.getContext('2d');
  const view = document.getElementById('view');
  const sceneList = document.getElementById('scene');
  const messages = document.getElementById('messages');
  const settingInputs = Array.from(document.querySelectorAll('[data-setting]'));
  const pauseButton = document.getElementById('pause');

  // What the test scripts read: the last frame's text, frames drawn, the last saved document.
  const state = { frameText: [], frames: 0, lastSaved: null, ready: false, error: null };
  let printed = null; // collects the module's standard output while a document is read
  let M = null;
  let sceneCount = 0;
  let documentShown = false;

  function showMessage(kind, lines) {
    messages.textContent = '';
    for (const line of lines) {
      const div = document.createElement('div');
      div.className = kind;
      div.textContent = line;
      messages.appendChild(div);
    }
  }

  function call(name, returnType, types, args) {
    return M.ccall(name, returnType, types, args);
  }

  function sceneTitle(index) { return call('web_scene_title', 'string', ['number'], [index]); }

  function fillSceneList() {
    sceneList.textContent = '';
    for (let i = 0; i < sceneCount; ++i) {
      sceneList.add(new Option(sceneTitle(i), String(i)));
    }
    if (documentShown) {
      sceneList.add(new Option(sceneTitle(sceneCount), String(sceneCount)));
    }
  }

  function sceneFromHash() {
    const match = /^#scene=(.*)$/.exec(location.hash);
    if (!match) return -1;
    let title;
    try { title = decodeURIComponent(match[1].replace(/\+/g, ' ')); } catch (e) { return -1; }
    for (let i = 0; i < sceneCount; ++i) {
      if (sceneTitle(i) === title) return i;
    }
    return -1;
  }

  function resize() {
    const width = Math.max(1, view.clientWidth);
    const height = Math.max(1, view.clientHeight);
    for (const canvas of [glCanvas, textCanvas]) {
      canvas.width = width;
      canvas.height = height;
    }
    if (M) M._web_resize(width, height);
  }

  // The controls show the settings after every frame: keys and scenes change them too.
  function syncControls() {
    for (const input of settingInputs) {
      const value = call('web_get_setting', 'number', ['string'], [input.dataset.setting]);
      if (input.type === 'checkbox') {
        input.checked = value !== 0;
      } else if (document.activeElement !== input) {
        input.value = String(Math.round(value * 1000) / 1000);
      }
    }
    pauseButton.classList.toggle('active',
      call('web_get_setting', 'number', ['string'], ['paused']) !== 0);
    const index = M._web_scene_index();
    if (sceneList.value !== String(index)) sceneList.value = String(index);
    if (index < sceneCount) {
      const hash = '#scene=' + encodeURIComponent(sceneTitle(index));
      if (location.hash !== hash) history.replaceState(null, '', hash);
    }
  }

  function frame() {
    text.clearRect(0, 0, textCanvas.width, textCanvas.height);
    text.font = '13px monospace';
    state.frameText = [];
    try {
      M._web_frame();
    } catch (error) {
      // The module cannot go on after a trap; say so instead of freezing silently.
      state.error = 'The simulation stopped: ' + error;
      showMessage('error', [state.error]);
      return;
    }
    state.frames += 1;
    syncControls();
    requestAnimationFrame(frame);
  }

  function drawText(onScreen, x, y, line, r, g, b) {
    state.frameText.push({ onScreen, x, y, text: line });
    text.fillStyle = `rgb(${r * 255}, ${g * 255}, ${b * 255})`;
    text.fillText(line, x, y);
  }

  function openDocument(bytes, name) {
    printed = [];
    let opened = 0;
    const pointer = M._malloc(bytes.length + 1);
    try {
      M.HEAPU8.set(bytes, pointer);
      M.HEAPU8[pointer + bytes.length] = 0;
      opened = call('web_open_document', 'number', ['number', 'number', 'string'],
                    [pointer, bytes.length, name]);
    } finally {
      M._free(pointer);
    }
    const notes = printed;
    printed = null;
    if (opened) {
      documentShown = true;
      fillSceneList();
      showMessage('note', [`Opened ${name}`].concat(notes));
    } else {
      showMessage('error', [`Could not open ${name}:`].concat(notes.length ? notes : ['no world in it']));
    }
    return opened !== 0;
  }

  function openFile(file) {
    if (!file) return;
    if (file.size > maxDocumentBytes) {
      showMessage('error', [`Could not open ${file.name}: it is larger than ${maxDocumentBytes} bytes`]);
      return;
    }
    file.arrayBuffer().then(
      (buffer) => openDocument(new Uint8Array(buffer), file.name),
      (error) => showMessage('error', [`Could not read ${file.name}: ${error}`]));
  }

  function saveDocument() {
    const json = call('web_save_document', 'string', [], []);
    state.lastSaved = json;
    const index = M._web_scene_index();
    const base = index < sceneCount ? sceneTitle(index).replace(/[^A-Za-z0-9_-]+/g, '-') : 'world';
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([json], { type: 'application/json' }));
    link.download = base + '.json';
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
  function typing(event) {
    const target = event.target;
    return target instanceof HTMLSelectElement ||
           (target instanceof HTMLInputElement && target.type === 'number');
  }

  function modifiers(event) {
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0);
  }
  function canvasPoint(event) {
    const rect = glCanvas.getBoundingClientRect();
    return [Math.round(event.clientX - rect.left), Math.round(event.clientY - rect.top)];
  }
  const buttons = { 0: 0, 1: 1, 2: 2 };
  let held = 0;

  function bindInput() {
    window.addEventListener('keydown', (event) => {
      if (typing(event) || event.ctrlKey || event.metaKey) return;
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
      if (typing(event)) return;
      const code = keyCode(event);
      if (code >= 0) M._web_key_up(code);
    });

    glCanvas.addEventListener('mousedown', (event) => {
      if (!(event.button in buttons)) return;
      glCanvas.focus();
      held |= 1 << event.button;
      const [x, y] = canvasPoint(event);
      M._web_mouse(buttons[event.button], 0, modifiers(event), x, y);
      event.preventDefault();
    });
    window.addEventListener('mousemove', (event) => {
      if (!held) return;
      const [x, y] = canvasPoint(event);
      M._web_mouse_motion(x, y);
    });
    window.addEventListener('mouseup', (event) => {
      if (!(event.button in buttons) || !(held & (1 << event.button))) return;
      held &= ~(1 << event.button);
      const [x, y] = canvasPoint(event);
      M._web_mouse(buttons[event.button], 1, modifiers(event), x, y);
    });
    glCanvas.addEventListener('contextmenu', (event) => event.preventDefault());
    glCanvas.addEventListener('wheel', (event) => {
      if (event.deltaY !== 0) M._web_mouse_wheel(event.deltaY < 0 ? 1 : -1);
      event.preventDefault();
    }, { passive: false });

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
    document.getElementById('open').addEventListener('change', (event) => {
      openFile(event.target.files[0]);
      event.target.value = '';
    });

    sceneList.addEventListener('change', () => {
      const index = Number(sceneList.value);
      if (index < sceneCount) M._web_select_scene(index);
      sceneList.blur();
    });
    window.addEventListener('hashchange', () => {
      const index = sceneFromHash();
      if (index >= 0) M._web_select_scene(index);
    });
    for (const input of settingInputs) {
      input.addEventListener('change', () => {
        const wanted = input.type === 'checkbox' ? (input.checked ? 1 : 0) : Number(input.value);
        const value = call('web_set_setting', 'number', ['string', 'number'],
                           [input.dataset.setting, wanted]);
        if (input.type !== 'checkbox') input.value = String(Math.round(value * 1000) / 1000);
      });
    }
    const buttonActions = { pause: '_web_pause', 'single-step': '_web_single_step',
                            restart: '_web_restart', save: null };
    for (const [id, action] of Object.entries(buttonActions)) {
      document.getElementById(id).addEventListener('click', (event) => {
        if (action) M[action](); else saveDocument();
        event.currentTarget.blur();
      });
    }
    window.addEventListener('resize', resize);
  }

  window.pendra = {
    state,
    checksum: () => call('web_checksum', 'string', [], []),
    runChecksum: (index, steps) => call('web_run_checksum', 'string', ['number', 'number'], [index, steps]),
    bench: (world, steps) => M._web_bench(world, steps),
    sceneTitles: () => Array.from({ length: sceneCount }, (_, i) => sceneTitle(i)),
    sceneIndex: () => M._web_scene_index(),
    setting: (name) => call('web_get_setting', 'number', ['string'], [name]),
    stepsTaken: () => M._web_steps_taken(),
    isDragging: () => M._web_is_dragging() !== 0,
    bodies: () => Array.from({ length: M._web_body_count() }, (_, i) => ({
      type: M._web_body_type(i),
      x: M._web_body_position(i, 0), y: M._web_body_position(i, 1),
      screenX: M._web_body_position(i, 2), screenY: M._web_body_position(i, 3),
    })),
    openText: (json, name) => openDocument(new TextEncoder().encode(json), name),
  };

  createPendra({
    print: (line) => { if (printed) printed.push(line); else console.log(line); },
    printErr: (line) => console.warn(line),
    pendraText: drawText,
  }).then((module) => {
    M = module;
    sceneCount = M._web_scene_count();
    fillSceneList();
    text.font = '13px monospace';
    bindInput();
    const width = Math.max(1, view.clientWidth);
    const height = Math.max(1, view.clientHeight);
    resize();
    const start = Math.max(0, sceneFromHash());
    if (!call('web_start', 'number', ['string', 'number', 'number', 'number'],
              ['#gl', start, width, height])) {
      state.error = 'This browser has no WebGL 2.';
      showMessage('error', [state.error]);
      return;
    }
    state.ready = true;
    requestAnimationFrame(frame);
  }, (error) => {
    state.error = String(error);
    showMessage('error', ['The module did not load: ' + error]);
  });
})();

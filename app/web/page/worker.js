// The simulation's own thread. The page hands it the module's binary, then messages that it
// handles one at a time, in the order sent: a frame (the step and its drawing, handed back as
// a vertex buffer the page takes over), calls of the module's web_ functions, and documents
// and snapshots to read. However long a step takes, the page's thread stays free for input.
'use strict';

importScripts('pendra.js');

const statusSize = 9; // web_status's values
let M = null;
let settingCount = 0;
let values = 0;       // module memory: the settings, then the status
let texts = null;     // the text of the frame being made
let printed = null;   // the module's standard output while a document is read
let stopped = null;   // why the module cannot go on, after a trap

// The settings (in web_setting_names' order) and the status, as one array.
function status() {
  M._web_settings(values);
  M._web_status(values + 8 * settingCount);
  return new Float64Array(M.HEAPU8.buffer, values, settingCount + statusSize).slice();
}

function withBytes(bytes, use) {
  const at = M._malloc(bytes.length + 1);
  try {
    M.HEAPU8.set(bytes, at);
    M.HEAPU8[at + bytes.length] = 0;
    return use(at);
  } finally {
    M._free(at);
  }
}

// The page sends each frame's buffer back with its next request, so a frame of a large world
// is copied into memory it already has rather than into a new allocation.
function frame(message) {
  let drawn = null;
  texts = [];
  try {
    M._web_frame();
  } catch (error) {
    stopped = String(error);
    throw error;
  } finally {
    drawn = texts;
    texts = null;
  }
  const counts = [0, 1, 2, 3].map((batch) => M._web_frame_count(batch));
  const bytes = 16 * counts.reduce((a, b) => a + b, 0);
  let vertices = message.spare;
  // Room for a world that grows a little; a much smaller frame lets a huge buffer go.
  if (!(vertices instanceof ArrayBuffer) || vertices.byteLength < bytes || vertices.byteLength > 4 * bytes + (1 << 20)) {
    vertices = new ArrayBuffer(bytes + (bytes >> 2));
  }
  const into = new Uint8Array(vertices);
  let end = 0;
  counts.forEach((count, batch) => {
    const at = M._web_frame_vertices(batch);
    into.set(M.HEAPU8.subarray(at, at + 16 * count), end);
    end += 16 * count;
  });
  const view = [0, 1, 2, 3].map((i) => M._web_frame_view(i));
  return { reply: { texts: drawn, counts, view, vertices, status: status() }, transfer: [vertices] };
}

function bodies() {
  const count = M._web_body_count();
  const at = M._web_body_table();
  const table = count > 0 ? new Float64Array(M.HEAPU8.buffer, at, 5 * count) : [];
  const out = [];
  for (let i = 0; i < 5 * count; i += 5) {
    out.push({ type: table[i], x: table[i + 1], y: table[i + 2], screenX: table[i + 3], screenY: table[i + 4] });
  }
  return out;
}

const handlers = {
  frame,
  // A web_ function of the module: by its export when every argument is a number and it
  // returns one, else through ccall with the given types.
  call(message) {
    if (!/^web_\w+$/.test(message.name)) throw new Error(`no module function ${message.name}`);
    const args = message.args || [];
    const result = message.types === undefined && message.ret === undefined
      ? M['_' + message.name](...args)
      : M.ccall(message.name, message.ret || null, message.types || [], args);
    return { reply: { result } };
  },
  start(message) {
    M._web_start(message.index, message.width, message.height);
    return { reply: { status: status() } };
  },
  status() {
    return { reply: { status: status() } };
  },
  bodies() {
    return { reply: { result: bodies() } };
  },
  open(message) {
    printed = [];
    try {
      const opened = withBytes(message.bytes, (at) =>
        M.ccall('web_open_document', 'number', ['number', 'number', 'string'], [at, message.bytes.length, message.name]));
      const reason = M.ccall('web_result', 'string', [], []);
      return { reply: { result: { opened: opened !== 0, reason, printed } } };
    } finally {
      printed = null;
    }
  },
  snapshot(message) {
    const result = withBytes(message.bytes, (at) =>
      M.ccall('web_snapshot_checksum', 'string', ['number', 'number', 'number'], [at, message.bytes.length, message.steps]));
    return { reply: { result } };
  },
  replay(message) {
    const replaying = withBytes(message.bytes, (at) =>
      M.ccall('web_replay_recording', 'number', ['number', 'number'], [at, message.bytes.length]));
    return { reply: { result: { replaying: replaying !== 0, reason: M.ccall('web_result', 'string', [], []) } } };
  },
  sceneSnapshot(message) {
    const size = M._web_run_snapshot(message.index, message.steps);
    const result = M.HEAPU8.slice(M._web_snapshot_data(), M._web_snapshot_data() + size);
    return { reply: { result }, transfer: [result.buffer] };
  },
};

function handle(message) {
  let answer;
  try {
    if (stopped !== null) throw new Error(`the simulation stopped: ${stopped}`);
    answer = handlers[message.op](message);
  } catch (error) {
    answer = { reply: { error: String(error) } };
  }
  // Calls the page does not wait for are not answered, unless they failed.
  if (message.id === undefined && message.op !== 'frame' && answer.reply.error === undefined) return;
  postMessage({ op: message.op, id: message.id, seq: message.seq, ...answer.reply }, answer.transfer || []);
}

// Messages that come before the module runs wait for it.
const early = [];
onmessage = (event) => {
  const message = event.data;
  if (message.op === 'load') {
    load(message.wasm);
  } else if (M === null) {
    early.push(message);
  } else {
    handle(message);
  }
};

function load(wasm) {
  createPendra({
    wasmBinary: wasm,
    print: (line) => { if (printed) printed.push(line); else console.log(line); },
    printErr: (line) => console.warn(line),
    pendraText: (onScreen, x, y, line, r, g, b) => {
      if (texts) texts.push([onScreen, x, y, line, r, g, b]);
    },
  }).then((module) => {
    M = module;
    const sceneCount = M._web_scene_count();
    const titles = Array.from({ length: sceneCount }, (_, i) => M.ccall('web_scene_title', 'string', ['number'], [i]));
    const settingNames = M.ccall('web_setting_names', 'string', [], []).split(',');
    settingCount = settingNames.length;
    values = M._malloc(8 * (settingCount + statusSize));
    postMessage({ op: 'ready', titles, settingNames });
    for (const message of early.splice(0)) handle(message);
  }, (error) => {
    postMessage({ op: 'failed', error: String(error) });
  });
}

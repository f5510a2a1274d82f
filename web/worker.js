// The run in a worker of its own, so that the page answers while a huge file is read and
// drawn: the loader's module walks the files stop by stop, a slice of work at a time,
// reading each file into the module in pieces. A stop is what zrvl -K shows at a key
// wait: each picture of a .P file, a whole .ZRV file. The screen of each stop is kept,
// packed, while the budget lasts, to show it again at once; any other stop behind the walk
// is drawn by walking the run again from the start, as zrvl would draw it.
//
// In: run (new files or options), frame (a stop's screen), end (walk on to count the
// stops), fade, thumbnails, pause. Out: stops, problem, progress, frame, ended, fade,
// thumbnail, idle, paused; each with the run's number.
'use strict';
/* global createZrvModule */

const WIDTH = 640;
const HEIGHT = 400;
const PIXELS = WIDTH * HEIGHT;
const SLICE_MS = 12;            // work between looks at the page's messages
const READ_BYTES = 16 << 20;    // a file goes into the module in pieces of this size
const KEPT_BYTES = 256 << 20;   // the kept screens' budget, PIXELS / 2 bytes each
const PROGRESS_MS = 80;
const THUMB_SCALE = 4;          // thumbnails: the mean of each 4 x 4 square
const KINDS = { 1: 'zrv', 2: 'zrv with palette', 3: 'beta', 4: 'headerless tile' };  // by ImageType

const sjis = new TextDecoder('shift_jis');
const reader = new FileReaderSync();
const wake = new MessageChannel();  // a slice's end: come back once the messages are seen
let zrv = null;
const early = [];     // messages that came before the module
let run = null;       // {id, files: [{name, file, isP}], options}
let walk = null;      // where the walk is: the file, its state, the stops done
let kept = new Map(); // stop -> its screen: {packed, colors, registers}
let told = 0;         // stops the page has been told of in this run
let news = [];        // stops drawn since the page was last told
const thumbnailsWanted = new Set();  // asked for before their screen was kept
let goal = -1;        // walk on until this stop is complete (Infinity: to the run's end)
let wanted = -1;      // the stop whose screen the page waits for
let fadeWanted = false;
let working = false;
let lastProgress = 0;

function post(type, data = {}, transfer = []) {
  postMessage({ type, run: run.id, ...data }, transfer);
}

function copy(pointer, length) {
  const at = pointer >>> 0;
  return zrv.HEAPU8.slice(at, at + length);
}

// A byte count for people: "812 MB".
function size(bytes) {
  const units = [[2 ** 30, 'GB'], [2 ** 20, 'MB'], [2 ** 10, 'KB']];
  const [unit, name] = units.find(([u]) => bytes >= u) || [1, 'bytes'];
  return unit === 1 ? `${bytes} bytes` : `${(bytes / unit).toFixed(bytes < 10 * unit ? 1 : 0)} ${name}`;
}

// A size against a limit, in bytes to the last one where the short forms read the same.
function sizes(bytes, limit) {
  if (size(bytes) !== size(limit)) return [size(bytes), size(limit)];
  return [bytes, limit].map((n) => `${n.toLocaleString('en')} bytes`);
}

// The run from the start: the screen at power-on, the first file not yet open.
function freshWalk() {
  const o = run.options;
  zrv._zrv_power_on();
  zrv._zrv_set_options(o.preset, o.tone, o.fadeTone);
  walk = { file: 0, phase: 'closed', block: 0, read: 0, picture: 0, drawn: noPictures(), done: 0, ended: false };
}

function problem(file, text) {
  tell();
  post('problem', { file, text });
}

function busy() {
  return walk !== null && !walk.ended && walk.done <= goal;
}

function schedule() {
  if (working || !busy()) return;
  working = true;
  wake.port2.postMessage(null);
}

// The stops drawn since the last message go to the page together, before any other word.
function tell() {
  if (news.length > 0) post('stops', { stops: news });
  news = [];
}

function work() {
  const end = performance.now() + SLICE_MS;
  while (busy() && performance.now() < end) advance();
  tell();
  if (busy()) {
    progress();
    wake.port2.postMessage(null);
    return;
  }
  working = false;
  if (walk.ended && fadeWanted) planFade();
  post('idle', { done: walk.done });
}
wake.port1.onmessage = work;

// One step of the walk: a file opened, a piece of it read, or one picture drawn.
function advance() {
  if (walk.file >= run.files.length) {
    walk.ended = true;
    tell();
    post('ended', { total: walk.done });
    return;
  }
  const file = run.files[walk.file];
  if (walk.phase === 'closed') openFile(file);
  else if (walk.phase === 'reading') readPiece(file);
  else drawPicture(file);
}

function nextFile() {
  walk.file += 1;
  walk.phase = 'closed';
}

function openFile(file) {
  if (run.options.clear) zrv._zrv_clear_screen();
  const bytes = file.file.size;
  const most = zrv._zrv_max_file_bytes();
  // The block is asked for even when the file is too large: the walk starts anew either way.
  const block = zrv._zrv_file_block(bytes <= most ? bytes : -1) >>> 0;
  if (block === 0) {
    const [length, limit] = sizes(bytes, most);
    problem(walk.file, bytes > most
      ? `${file.name}: ${length}, more than the ${limit} a file may have; passed over.`
      : `${file.name}: ${size(bytes)}, more than this browser gives the page room for; passed over.`);
    nextFile();
    return;
  }
  if (bytes === 0) problem(walk.file, `${file.name}: the file is empty.`);
  walk.block = block;
  walk.read = 0;
  walk.phase = 'reading';
}

// What a failed read says, in words that name its likely cause.
function readFailure(error) {
  if (error.name === 'NotFoundError') return 'it was moved or removed after it was chosen';
  if (error.name === 'NotReadableError') return 'it changed after it was chosen, or the system refused to read it';
  return error.message;
}

function readPiece(file) {
  const bytes = file.file.size;
  if (walk.read === bytes) {
    zrv._zrv_open_block();
    walk.phase = 'open';
    walk.picture = 0;
    return;
  }
  const end = Math.min(bytes, walk.read + READ_BYTES);
  let piece;
  try {
    piece = new Uint8Array(reader.readAsArrayBuffer(file.file.slice(walk.read, end)));
    if (piece.length !== end - walk.read) throw new DOMException('short read', 'NotReadableError');
  } catch (error) {
    problem(walk.file, `${file.name}: cannot be read: ${readFailure(error)}; passed over.`);
    zrv._zrv_file_block(-1);
    nextFile();
    return;
  }
  zrv.HEAPU8.set(piece, walk.block + walk.read);
  walk.read = end;
}

function drawPicture(file) {
  const index = walk.file;
  if (!zrv._zrv_next_picture()) {  // the data is used up; the module has let the file go
    nextFile();
    if (!file.isP) stopDone(index);
    return;
  }
  walk.picture += 1;
  describe(file, index);
  if (file.isP) stopDone(index);
}

// A stop's pictures, a column for each thing said of them; their -I lines, which repeat,
// as numbers into a table of the lines.
function noPictures() {
  return { first: 0, count: 0, type: [], x: [], y: [], width: [], height: [], info: [], lines: [], seen: new Map() };
}

// What the module says of the picture it has just drawn.
function describe(file, index) {
  const drawn = walk.drawn;
  const heap = zrv.HEAPU8;
  const at = zrv._zrv_picture_info() >>> 0;
  const info = sjis.decode(heap.subarray(at, heap.indexOf(0, at)));
  if (!drawn.seen.has(info)) {
    drawn.seen.set(info, drawn.lines.length);
    drawn.lines.push(info);
  }
  if (drawn.count === 0) drawn.first = walk.picture;
  drawn.count += 1;
  const type = zrv._zrv_picture_type();
  const width = zrv._zrv_picture_width() * 8;
  const height = zrv._zrv_picture_height();
  drawn.type.push(type);
  drawn.x.push(zrv._zrv_picture_x0() * 8);
  drawn.y.push(zrv._zrv_picture_y0());
  drawn.width.push(width);
  drawn.height.push(height);
  drawn.info.push(drawn.seen.get(info));
  if (!zrv._zrv_picture_complete() && file.file.size > 0) {
    problem(index, `${file.name}: the data ends inside picture ${walk.picture} (${KINDS[type]}, ` +
      `${width} × ${height}); it is drawn as far as the data goes.`);
  }
}

// The columns as typed arrays, which go to the page in one copy each.
function packedPictures(drawn) {
  return {
    first: drawn.first,
    count: drawn.count,
    type: Uint8Array.from(drawn.type),
    x: Int32Array.from(drawn.x),
    y: Int32Array.from(drawn.y),
    width: Int32Array.from(drawn.width),
    height: Int32Array.from(drawn.height),
    info: Uint32Array.from(drawn.info),
    lines: drawn.lines,
  };
}

// The stop is drawn: the page hears of it (once a run), and its screen is kept while the
// budget lasts and sent when the page waits for it.
function stopDone(file) {
  const stop = walk.done;
  walk.done += 1;
  const pictures = walk.drawn;
  walk.drawn = noPictures();
  if (stop >= told) {
    const area = zrv._zrv_picture_area() >>> 0;
    news.push({
      stop,
      file,
      pictures: packedPictures(pictures),
      area: area ? Array.from(new Int32Array(zrv.HEAPU8.buffer, area, 4)) : null,
      colors: copy(zrv._zrv_picture_colors(), 48),  // the last picture's own palette, for its saving
    });
    told = stop + 1;
  }
  const keep = !kept.has(stop) && (kept.size + 1) * (PIXELS / 2) <= KEPT_BYTES;
  if (!keep && stop !== wanted) return;
  const at = zrv._zrv_render_indices() >>> 0;
  const indices = zrv.HEAPU8.subarray(at, at + PIXELS);
  const colors = copy(zrv._zrv_palette_colors(), 48);
  const registers = copy(zrv._zrv_palette_registers(), 48);
  if (stop === wanted) {
    tell();
    sendFrame(stop, indices.slice(), colors, registers);
  }
  if (keep) {
    const packed = new Uint8Array(PIXELS / 2);
    for (let i = 0; i < packed.length; i += 1) packed[i] = (indices[2 * i] << 4) | indices[2 * i + 1];
    kept.set(stop, { packed, colors, registers });
    if (thumbnailsWanted.delete(stop)) sendThumbnail(stop);
  }
}

// A kept screen, unpacked, on its way to the page.
function sendKept(stop) {
  const { packed, colors, registers } = kept.get(stop);
  const indices = new Uint8Array(PIXELS);
  for (let i = 0; i < packed.length; i += 1) {
    indices[2 * i] = packed[i] >> 4;
    indices[2 * i + 1] = packed[i] & 15;
  }
  sendFrame(stop, indices, colors, registers);
}

function sendFrame(stop, indices, colors, registers) {
  wanted = -1;
  post('frame', { stop, indices, colors: colors.slice(), registers: registers.slice() }, [indices.buffer]);
}

function progress() {
  const now = performance.now();
  if (now - lastProgress < PROGRESS_MS || walk.file >= run.files.length) return;
  lastProgress = now;
  const file = run.files[walk.file];
  const bytes = file.file.size;
  const done = walk.phase === 'reading' ? walk.read : walk.phase === 'open' ? bytes - zrv._zrv_bytes_left() : 0;
  post('progress', {
    file: walk.file, reading: walk.phase === 'reading', done, bytes, stops: walk.done, pictures: walk.picture,
  });
}

// The closing fade, planned on the run's end: each step's colours and raw registers.
function planFade() {
  fadeWanted = false;
  const count = zrv._zrv_fade_plan();
  const steps = [];
  for (let n = 0; n < count; n += 1) {
    steps.push({ colors: copy(zrv._zrv_fade_step_colors(n), 48), registers: copy(zrv._zrv_fade_step_registers(n), 48) });
  }
  post('fade', { steps, framesPer100Seconds: zrv._zrv_frames_per_100_seconds() });
}

// A kept screen at a quarter of its size, each pixel the mean colour of a square.
function thumbnail(screen) {
  const width = WIDTH / THUMB_SCALE;
  const height = HEIGHT / THUMB_SCALE;
  const pixels = new Uint8ClampedArray(width * height * 4);
  const { packed, colors } = screen;
  const area = THUMB_SCALE * THUMB_SCALE;
  for (let y = 0; y < height; y += 1) {
    for (let x = 0; x < width; x += 1) {
      let red = 0;
      let green = 0;
      let blue = 0;
      for (let dy = 0; dy < THUMB_SCALE; dy += 1) {
        const row = (y * THUMB_SCALE + dy) * WIDTH + x * THUMB_SCALE;
        for (let dx = 0; dx < THUMB_SCALE; dx += 1) {
          const p = row + dx;
          const index = (p & 1) ? packed[p >> 1] & 15 : packed[p >> 1] >> 4;
          red += colors[3 * index];
          green += colors[3 * index + 1];
          blue += colors[3 * index + 2];
        }
      }
      const out = 4 * (y * width + x);
      pixels[out] = red / area;
      pixels[out + 1] = green / area;
      pixels[out + 2] = blue / area;
      pixels[out + 3] = 255;
    }
  }
  return { width, height, pixels };
}

function sendThumbnail(stop) {
  const picture = thumbnail(kept.get(stop));
  post('thumbnail', { stop, ...picture }, [picture.pixels.buffer]);
}

const handlers = {
  run(message) {
    run = { id: message.run, files: message.files, options: message.options };
    kept = new Map();
    told = 0;
    news = [];
    thumbnailsWanted.clear();
    freshWalk();
    wanted = message.stop;
    goal = message.index ? Infinity : wanted;
    fadeWanted = false;
    schedule();
  },
  frame({ stop }) {
    fadeWanted = false;
    if (kept.has(stop)) {
      sendKept(stop);
      return;
    }
    if (walk.ended && stop >= walk.done) {  // past the run's end: nothing to show
      post('idle', { done: walk.done });
      return;
    }
    if (stop < walk.done) freshWalk();  // behind the walk: from the start again
    wanted = stop;
    goal = Math.max(goal, stop);
    schedule();
  },
  end() {
    goal = Infinity;
    schedule();
  },
  fade() {
    fadeWanted = true;
    goal = Infinity;
    if (walk.ended && !working) planFade();
    else schedule();
  },
  thumbnails({ stops }) {
    for (const stop of stops) {
      if (kept.has(stop)) sendThumbnail(stop);
      else thumbnailsWanted.add(stop);
    }
  },
  pause() {
    goal = walk.done - 1;
    wanted = -1;
    fadeWanted = false;
    post('paused', { done: walk.done });
  },
};

function handle(message) {
  if (message.type !== 'run' && (!run || message.run !== run.id)) return;
  handlers[message.type](message);
}

onmessage = (event) => (zrv ? handle(event.data) : early.push(event.data));
createZrvModule().then((module) => {
  zrv = module;
  early.splice(0).forEach(handle);
});

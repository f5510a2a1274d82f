// The page around the loader's module: files in, stops of the run out, one at a time.
// A stop is what zrvl -K shows at a key wait: each picture of a .P file, a whole .ZRV file.
'use strict';

(() => {
  const $ = (id) => document.getElementById(id);
  const screen = $('screen');
  const screenContext = screen.getContext('2d');
  const view = $('view');
  const prescaled = document.createElement('canvas');
  const sjis = new TextDecoder('shift_jis');
  const WIDTH = 640;
  const HEIGHT = 400;
  const KINDS = { 1: 'zrv', 2: 'zrv with palette', 3: 'beta', 4: 'headerless tile' };  // by ImageType

  let zrv = null;         // the module, once loaded
  let files = [];         // {name, bytes, isP} in the order of their upper-case names
  let notes = [];         // one line for each file passed over when opened
  let problems = new Map(); // file index -> the line saying what is wrong with it
  let run = null;         // the walk through the files: {file, open, picture, done, ended}
  let position = -1;      // the stop on screen; run.done when past the last one
  let pictures = [];      // what the stop on screen drew
  let fading = 0;         // the fade's animation frame request, while it runs
  let reports = 0;        // how often the page has told what it did

  // Options as the module takes them; an empty tone is 100 as -V alone, an empty fade
  // target the tone as -K alone.
  function options() {
    const number = (id, empty) => ($(id).value.trim() === '' ? empty : Math.trunc(Number($(id).value)) || 0);
    const tone = number('tone', 100);
    return {
      preset: Number($('preset').value),
      tone,
      clear: $('clear').checked,
      fade: $('fade').checked,
      fadeTone: number('fade-tone', tone),
    };
  }

  // A run from the start: the screen at power-on, the first file not yet open.
  function startRun() {
    const o = options();
    zrv._zrv_power_on();
    zrv._zrv_set_options(o.preset, o.tone, o.fadeTone);
    run = { file: 0, open: false, picture: 0, done: 0, ended: false };
  }

  // Hands file i to the module, after the clear when asked: false when it cannot be held.
  function openFile(i) {
    const file = files[i];
    if (options().clear) zrv._zrv_clear_screen();
    const at = zrv._malloc(Math.max(file.bytes.length, 1));
    let result = -1;
    if (at !== 0) {
      zrv.HEAPU8.set(file.bytes, at);
      result = zrv._zrv_open_file(at, file.bytes.length);
      zrv._free(at);
    }
    if (result !== 0) {
      problems.set(i, `${file.name}: too large to hold in memory; passed over.`);
      return false;
    }
    if (file.bytes.length === 0) problems.set(i, `${file.name}: the file is empty.`);
    run.picture = 0;
    return true;
  }

  // What the module says of the picture it has just drawn.
  function describe(i) {
    const file = files[i];
    run.picture += 1;
    const info = zrv._zrv_picture_info();
    const picture = {
      file: file.name,
      number: run.picture,
      type: zrv._zrv_picture_type(),
      info: sjis.decode(zrv.HEAPU8.subarray(info, zrv.HEAPU8.indexOf(0, info))),
      x: zrv._zrv_picture_x0() * 8,
      y: zrv._zrv_picture_y0(),
      width: zrv._zrv_picture_width() * 8,
      height: zrv._zrv_picture_height(),
      area: null,
    };
    const area = zrv._zrv_picture_area();
    if (area) picture.area = Array.from(zrv.HEAP32.subarray(area >> 2, (area >> 2) + 4));
    if (!zrv._zrv_picture_complete() && file.bytes.length > 0) {
      problems.set(i, `${file.name}: the data ends inside picture ${picture.number} (${KINDS[picture.type]}, ` +
        `${picture.width} × ${picture.height}); it is drawn as far as the data goes.`);
    }
    return picture;
  }

  // Draws the next stop's pictures and gives them, or null at the end of the run.
  function nextStop() {
    const drawn = [];
    while (run.file < files.length) {
      const i = run.file;
      if (!run.open) {
        if (!openFile(i)) {
          run.file += 1;
          continue;
        }
        run.open = true;
      }
      while (zrv._zrv_next_picture()) {
        drawn.push(describe(i));
        if (files[i].isP) return drawn;
      }
      run.open = false;
      run.file += 1;
      if (!files[i].isP) return drawn;
    }
    run.ended = true;
    return null;
  }

  // Moves to stop `target` (from 0), replaying the run from the start when it lies behind.
  function show(target, replay = false) {
    if (!zrv || files.length === 0) return;
    if (run && run.ended && position === run.done && target > position && !replay) return;  // the run has ended
    stopFade();
    if (target < 0) target = 0;
    if (replay || !run || target < run.done) startRun();
    let last = run.done > 0 ? pictures : [];
    while (run.done <= target && !run.ended) {
      const drawn = nextStop();
      if (!drawn) break;
      last = drawn;
      run.done += 1;
    }
    const pastEnd = target >= run.done;
    position = pastEnd ? run.done : target;
    pictures = last;
    draw();
    if (pastEnd && options().fade) fade();
    else report(pastEnd ? 'end' : 'shown');
  }

  // Runs the closing fade, one step per frame of the 56.42 Hz display.
  function fade() {
    const steps = zrv._zrv_fade_plan();
    const frame = 100000 / zrv._zrv_frames_per_100_seconds();
    const start = performance.now();
    let shown = -1;
    report('fading');
    const tick = () => {
      // Step k is written after the (k + 1)-th vertical sync.
      const due = Math.min(steps - 1, Math.floor((performance.now() - start) / frame) - 1);
      if (due > shown) {
        zrv._zrv_fade_show(due);  // a frame the page missed is passed over, as the display would
        shown = due;
        draw();
      }
      if (shown < steps - 1) {
        fading = requestAnimationFrame(tick);
      } else {
        fading = 0;
        report('faded');
      }
    };
    if (steps > 0) fading = requestAnimationFrame(tick);
    else report('faded');
  }

  // Ends a fade that is still running.
  function stopFade() {
    if (fading) cancelAnimationFrame(fading);
    fading = 0;
  }

  // The screen from the module onto the exact canvas, then the 4:3 view, the palette and the lines.
  function draw() {
    const at = zrv._zrv_render();
    const pixels = new Uint8ClampedArray(zrv.HEAPU8.buffer, at, WIDTH * HEIGHT * 4);
    screenContext.putImageData(new ImageData(pixels, WIDTH, HEIGHT), 0, 0);
    drawView();
    drawPalette();
    drawSide();
  }

  // The 4:3 picture of the monitor: a whole-number pre-scale, then a smooth scale to the size shown.
  function drawView() {
    const exact = $('exact').checked;
    document.body.classList.toggle('exact', exact);
    if (exact) return;
    const stage = $('stage');
    const cssWidth = Math.max(320, Math.min(stage.clientWidth, (window.innerHeight - stage.offsetTop - 16) * 4 / 3));
    const ratio = window.devicePixelRatio || 1;
    const width = Math.round(cssWidth * ratio);
    const height = Math.round(cssWidth * 3 / 4 * ratio);
    // Canvases keep their size from picture to picture: a new size costs a new backing store.
    if (view.width !== width || view.height !== height) {
      view.style.width = `${cssWidth}px`;
      view.style.height = `${cssWidth * 3 / 4}px`;
      view.width = width;
      view.height = height;
    }
    const n = Math.max(1, Math.ceil(width / WIDTH), Math.ceil(height / HEIGHT));
    if (prescaled.width !== WIDTH * n) {
      prescaled.width = WIDTH * n;
      prescaled.height = HEIGHT * n;
    }
    const pre = prescaled.getContext('2d');
    pre.imageSmoothingEnabled = false;
    pre.drawImage(screen, 0, 0, prescaled.width, prescaled.height);
    const context = view.getContext('2d');
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = 'high';
    context.drawImage(prescaled, 0, 0, width, height);
  }

  // The 16 registers as shown, with their raw values.
  function drawPalette() {
    const colors = zrv.HEAPU8.subarray(zrv._zrv_palette_colors(), zrv._zrv_palette_colors() + 48);
    const registers = zrv.HEAPU8.subarray(zrv._zrv_palette_registers(), zrv._zrv_palette_registers() + 48);
    const box = $('palette');
    box.replaceChildren();
    for (let n = 0; n < 16; n += 1) {
      const cell = document.createElement('span');
      const raw = Array.from(registers.subarray(3 * n, 3 * n + 3));
      const digits = raw.every((v) => v < 16) ? raw.map((v) => v.toString(16).toUpperCase()).join('')
        : raw.map((v) => v.toString(16).toUpperCase().padStart(2, '0')).join(' ');
      cell.style.backgroundColor = `rgb(${colors[3 * n]}, ${colors[3 * n + 1]}, ${colors[3 * n + 2]})`;
      cell.title = `${n}: ${digits}`;
      cell.textContent = digits;
      box.append(cell);
    }
  }

  // The status line, the -I lines of the stop's pictures and the lines on files.
  function drawSide() {
    if (!run) return;
    const box = $('pictures');
    box.replaceChildren();
    for (const picture of pictures) {
      const block = document.createElement('section');
      const title = document.createElement('h2');
      title.textContent = `${picture.file} · picture ${picture.number}`;
      const info = document.createElement('pre');
      info.textContent = `${picture.info.trimEnd()}\nPlace    : ${picture.x}, ${picture.y}`;
      block.append(title, info);
      box.append(block);
    }
    const lines = [...notes];
    for (let i = 0; i < files.length; i += 1) if (problems.has(i) && i <= run.file) lines.push(problems.get(i));
    $('messages').replaceChildren(...lines.map((text) => {
      const item = document.createElement('li');
      item.textContent = text;
      return item;
    }));
    let status = 'End of the run.';
    if (position < run.done && pictures.length > 0) {
      const first = pictures[0];
      const index = files.findIndex((f) => f.name === first.file);
      const which = files[index].isP ? `picture ${first.number}` : `${pictures.length} picture${pictures.length > 1 ? 's' : ''}`;
      status = `${first.file} · file ${index + 1} of ${files.length} · ${which}`;
    }
    $('status').textContent = status;
  }

  // Tells whoever watches (tests, benchmarks) what the page has just done.
  function report(state) {
    reports += 1;
    document.body.dataset.reports = String(reports);
    document.body.dataset.state = state;
    document.body.dataset.stop = String(position);
    document.dispatchEvent(new CustomEvent('zrv-shown', { detail: { state, stop: position } }));
  }

  // Takes new files: .ZRV and .P ones in the order of their upper-case names, as zrvl's search gives them.
  async function take(list) {
    const chosen = Array.from(list);
    const read = await Promise.all(chosen.map(async (file) => {
      const name = file.name.toUpperCase();
      if (!/\.(ZRV|P)$/.test(name)) return { name, note: `${name}: not a .ZRV or .P file; passed over.` };
      try {
        return { name, bytes: new Uint8Array(await file.arrayBuffer()), isP: name.endsWith('.P') };
      } catch (error) {
        return { name, note: `${name}: cannot be read (${error.message}); passed over.` };
      }
    }));
    read.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    files = read.filter((f) => f.bytes);
    notes = read.filter((f) => f.note).map((f) => f.note);
    problems = new Map();
    run = null;
    if (files.length > 0) {
      show(0, true);
    } else {
      $('messages').replaceChildren(...notes.map((text) => Object.assign(document.createElement('li'), { textContent: text })));
      report('empty');
    }
  }

  // Saves a canvas as a PNG download.
  function save(canvas, name) {
    canvas.toBlob((blob) => {
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    }, 'image/png');
  }

  // The base name of the file of the stop on screen.
  function baseName() {
    const name = pictures.length > 0 ? pictures[pictures.length - 1].file : 'SCREEN';
    return name.replace(/\.[^.]*$/, '');
  }

  // The whole screen, exactly as the canvas holds it.
  function saveScreen() {
    if (zrv && run) save(screen, `${baseName()}-screen.png`);
  }

  // The area of the stop's last picture, clipped to the screen, as the savers take it.
  function savePicture() {
    const picture = pictures[pictures.length - 1];
    if (!picture || !picture.area) return;
    const [x1, y1, x2, y2] = picture.area;
    const area = document.createElement('canvas');
    area.width = x2 - x1 + 1;
    area.height = y2 - y1 + 1;
    area.getContext('2d').drawImage(screen, x1, y1, area.width, area.height, 0, 0, area.width, area.height);
    save(area, `${baseName()}-${picture.number}.png`);
  }

  const next = () => show(position + 1);
  const back = () => show(position - 1);
  const first = () => show(0);

  document.addEventListener('keydown', (event) => {
    if (event.target.matches('input[type=number], select') || event.altKey || event.ctrlKey || event.metaKey) return;
    const action = { ' ': next, ArrowRight: next, ArrowLeft: back, Home: first }[event.key];
    if (!action) return;
    event.preventDefault();
    // A focused box or button would take the key too, when it is let go.
    if (event.target !== document.body) event.target.blur();
    action();
  });
  $('next').addEventListener('click', next);
  $('back').addEventListener('click', back);
  $('first').addEventListener('click', first);
  $('save-screen').addEventListener('click', saveScreen);
  $('save-picture').addEventListener('click', savePicture);
  $('files').addEventListener('change', (event) => take(event.target.files));
  for (const id of ['preset', 'tone', 'clear', 'fade', 'fade-tone']) {
    $(id).addEventListener('change', () => show(Math.min(position, run ? Math.max(run.done - 1, 0) : 0), true));
  }
  $('exact').addEventListener('change', () => {
    if (zrv) drawView();
    else document.body.classList.toggle('exact', $('exact').checked);
  });
  // Buttons and boxes give the keys back to the page once used.
  document.addEventListener('click', (event) => {
    if (event.target.matches('button, input[type=checkbox]')) event.target.blur();
  });
  document.addEventListener('change', (event) => {
    if (event.target.matches('select, input[type=checkbox], input[type=number]')) event.target.blur();
  });
  window.addEventListener('resize', () => {
    if (zrv) drawView();
  });
  window.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dropping');
  });
  window.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  window.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dropping');
    if (event.dataTransfer.files.length > 0) take(event.dataTransfer.files);
  });

  $('exact').checked = new URLSearchParams(window.location.search).has('exact');
  document.body.classList.toggle('exact', $('exact').checked);
  createZrvModule().then((module) => {
    zrv = module;
    zrv._zrv_power_on();
    draw();
    report('ready');
  });
})();

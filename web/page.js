// The page around the run's worker: files in, stops out one at a time, and the ways to
// move among them, the options, the display and the downloads. The address carries the
// options and the stop, so that a link shows the same once the same files are opened.
'use strict';
/* global ZrvView, ZrvLists, ZrvPng, zrvWorker, zrvSamples */

(() => {
  const $ = (id) => document.getElementById(id);
  const stage = $('stage');
  const canvas = $('screen');
  const view = ZrvView.create({
    canvas, stage, box: $('view'), zoom: $('zoom'), shape: $('shape'), palette: $('palette'),
  });
  const SHOW_PROGRESS_MS = 200;  // work shorter than this shows no progress
  const THUMBNAILS_KEPT = 600;
  const PICTURE_ROW = 112;       // px: one picture's -I lines
  const THUMB_CELL = 96;         // px: one thumbnail
  const DEFAULTS = { preset: 2, tone: 100 };
  const STATUS_MS = 500;         // the least time between two counts of the stops told
  const number = (n) => n.toLocaleString('en');

  let worker = null;
  let runId = 0;
  let files = [];           // {name, file, isP} in the order of their upper-case names
  let notes = [];           // lines for what the last choice of files passed over
  let problems = new Map(); // file index -> the line saying what is wrong with it
  let stops = [];           // what each stop drew, as the worker tells it
  let total = null;         // the run's stops, once the walk has reached its end
  let counting = false;     // the walk is on its way to the end
  let position = -1;        // the stop on screen; total when past the last one
  let frame = null;         // the screen shown: {stop, indices, colors, registers}
  let asked = -1;           // the stop whose screen is on its way
  let askedLast = false;    // End was pressed before the stops were counted
  let previous = null;      // the run before, while the new one has shown nothing
  let shownOptions = null;  // the controls' values for the run on screen
  let fade = null;          // the closing fade while it runs: {request} of its next frame
  let fadeAsked = false;
  let busySince = 0;        // when the worker's current work began (0: it is idle)
  let linkedStop = -1;      // the stop the address names, for the first files opened
  let reports = 0;
  let gotoTyped = false;    // the Go to field holds what is being typed, not the stop shown
  const thumbnails = new Map();  // stop -> ImageData, the latest last
  const thumbnailsAsked = new Set();

  // Options as the module takes them; an empty tone is 100 as -V alone, an empty fade
  // target the tone as -K alone. A number field takes whole numbers within its own min and
  // max, typed or from a link alike; any other value is marked, said, and not used.
  const NUMBER_FIELDS = { tone: 'Tone', 'fade-tone': 'Fade to' };
  const fieldValue = (id, empty) => ($(id).value === '' || !$(id).validity.valid ? empty : Number($(id).value));
  function options() {
    const tone = fieldValue('tone', DEFAULTS.tone);
    return {
      preset: Number($('preset').value),
      tone,
      clear: $('clear').checked,
      fade: $('fade').checked,
      fadeTone: fieldValue('fade-tone', tone),
    };
  }

  // What is said of each number field out of its range, each such field marked invalid.
  function fieldLines() {
    const { tone, fadeTone } = options();
    const used = { tone, 'fade-tone': fadeTone };
    const lines = [];
    for (const [id, name] of Object.entries(NUMBER_FIELDS)) {
      const field = $(id);
      const bad = !field.validity.valid;
      field.setAttribute('aria-invalid', String(bad));
      if (bad) {
        lines.push(`${name}: ${field.value || 'the value'} is not a whole number from ${field.min} to ${field.max}; ` +
          `${used[id]} % is used.`);
      }
    }
    return lines;
  }

  // ---- the worker ----

  // Each run has a worker of its own: ending the one before gives back all the memory its
  // files took, however large they were. The next one is started beforehand, so that its
  // module is ready when a run begins.
  const workerSource = URL.createObjectURL(new Blob([`(${zrvWorker.toString()})();`], { type: 'text/javascript' }));
  let spare = null;

  function newWorker() {
    const made = new Worker(workerSource);
    made.onmessage = (event) => {
      if (made === worker) heard(event.data);
    };
    made.onerror = (event) => {
      event.preventDefault();
      if (made === spare) spare = null;
      if (made !== worker) return;
      notes = [`The page's worker stopped (${event.message || 'no reason given'}); the files are walked again.`];
      startWorker();
      if (files.length > 0) {
        asked = heading();
        send('run', { files: files, options: options(), stop: asked, index: true });
      }
      drawSide();
    };
    return made;
  }

  function startWorker() {
    if (worker) worker.terminate();
    worker = spare || newWorker();
    spare = newWorker();
  }

  function send(type, data = {}) {
    if (type === 'run') runId += 1;
    worker.postMessage({ type, run: runId, ...data });
  }

  const lastStop = () => (total === null ? Math.max(stops.length - 1, 0) : Math.max(total - 1, 0));
  // The stop on screen (the last one, past the end), or while files open the one on its way.
  const heading = () => (position >= 0 ? Math.min(position, lastStop()) : Math.max(asked, 0));

  const heardHandlers = {
    stops(data) {
      for (const stop of data.stops) stops[stop.stop] = stop;
      drawStrip('more');
      drawStatus();
    },
    problem(data) {
      problems.set(data.file, data.text);
      drawMessages();
    },
    ended(data) {
      total = data.total;
      counting = false;
      if (total === 0) {
        asked = -1;
        previous = null;
        position = 0;
        frame = null;
        view.show(null);
        shown();
        return;
      }
      if (askedLast) {
        askedLast = false;
        go(total - 1);
      } else if (asked >= total) {
        asked = -1;
        if (position === total - 1) toEnd();
        else go(total - 1);
      }
      drawStatus();
    },
    frame(data) {
      if (data.stop !== asked) return;
      asked = -1;
      previous = null;
      frame = data;
      position = data.stop;
      view.show(frame);
      shown();
    },
    fade(data) {
      if (!fadeAsked || position !== total) return;
      fadeAsked = false;
      runFade(data.steps, data.framesPer100Seconds);
    },
    thumbnail(data) {
      thumbnails.delete(data.stop);
      thumbnails.set(data.stop, new ImageData(data.pixels, data.width, data.height));
      for (const old of thumbnails.keys()) {
        if (thumbnails.size <= THUMBNAILS_KEPT) break;
        thumbnails.delete(old);
        thumbnailsAsked.delete(old);
      }
      const cell = $('strip').querySelector(`.thumb[data-stop="${data.stop}"] canvas`);
      if (cell) cell.getContext('2d').putImageData(thumbnails.get(data.stop), 0, 0);
    },
    progress(data) {
      if (!busySince) busySince = performance.now();
      if (performance.now() - busySince < SHOW_PROGRESS_MS) return;
      const file = files[data.file];
      const part = data.bytes > 0 ? data.done / data.bytes : 1;
      $('progress').hidden = false;
      $('progress-bar').value = part;
      $('progress-label').textContent = data.reading
        ? `Reading ${file.name} (file ${data.file + 1} of ${files.length}): ${Math.floor(part * 100)} %`
        : `Drawing ${file.name}: picture ${data.pictures.toLocaleString('en')}, ${Math.floor(part * 100)} %` +
          ` · ${data.stops.toLocaleString('en')} stop${data.stops === 1 ? '' : 's'} so far`;
      report('working');
    },
    idle() {
      idle();
    },
    paused() {
      idle();
    },
  };

  function heard(data) {
    if (data.run === runId) heardHandlers[data.type](data);
  }

  function idle() {
    busySince = 0;
    $('progress').hidden = true;
    counting = false;
    drawStatus();
  }

  // ---- the run ----

  // A new run of these files (or of the same files in new options), at stop `target`.
  function startRun(runFiles, target) {
    stopFade();
    if (frame && !previous) {
      previous = { files, problems, stops, total, position, frame, options: shownOptions };
    }
    files = runFiles;
    shownOptions = controlValues();
    problems = new Map();
    stops = [];
    total = null;
    counting = true;
    position = -1;
    thumbnails.clear();
    thumbnailsAsked.clear();
    asked = target;
    askedLast = false;
    fadeAsked = false;
    startWorker();
    send('run', { files: files, options: options(), stop: target, index: true });
    $('palette').replaceChildren();
    drawStrip('run');
    drawSide();
  }

  // Moves to stop `target` (from 0); past the last one is the run's end.
  function go(target) {
    if (!worker || files.length === 0) return;
    stopFade();
    const to = Math.max(0, target);
    if (total !== null && to >= total) {
      if (position >= total - 1) toEnd();
      else go(total - 1);
      return;
    }
    asked = to;
    send('frame', { stop: to });
  }

  const from = () => (asked >= 0 ? asked : position);
  const next = () => {
    if (total === null || position < total) go(from() + 1);
  };
  const back = () => go(Math.min(from(), lastStop() + 1) - 1);
  const first = () => go(0);
  function last() {
    if (total !== null) {
      go(total - 1);
      return;
    }
    askedLast = true;
    asked = -1;  // a stop asked for before is no longer wanted: End shows the last one only
    counting = true;
    send('end');
  }

  // Past the last stop: the screen stays as zrvl leaves it, faded when asked.
  function toEnd() {
    position = total;
    shown();
    if (options().fade) {
      fadeAsked = true;
      send('fade');
    }
  }

  // Runs the closing fade, one step per frame of the 56.42 Hz display.
  function runFade(steps, framesPer100Seconds) {
    const period = 100000 / framesPer100Seconds;
    const start = performance.now();
    let done = -1;
    fade = { request: 0 };
    report('fading');
    const tick = () => {
      // Step k is written after the (k + 1)-th vertical sync; a frame the page missed is
      // passed over, as the display would pass it over.
      const due = Math.min(steps.length - 1, Math.floor((performance.now() - start) / period) - 1);
      if (due > done) {
        done = due;
        view.recolor(steps[due].colors, steps[due].registers);
        frame = { ...frame, colors: steps[due].colors, registers: steps[due].registers };
      }
      if (done < steps.length - 1) {
        fade.request = requestAnimationFrame(tick);
      } else {
        fade = null;
        report('faded');
      }
    };
    if (steps.length > 0) fade.request = requestAnimationFrame(tick);
    else {
      fade = null;
      report('faded');
    }
  }

  function stopFade() {
    if (fade) cancelAnimationFrame(fade.request);
    fade = null;
    fadeAsked = false;
  }

  // The page has moved to a stop (or the run's end): everything that follows it.
  function shown() {
    drawSide();
    drawStrip('moved');
    remember();
    report(position === total ? 'end' : 'shown');
  }

  // Stops the work under way; a run that has shown nothing yet gives way to the one before.
  function cancel() {
    if (previous || !frame) startWorker();  // the load is given up, and its memory with it
    else send('pause');
    asked = -1;
    askedLast = false;
    counting = false;
    stopFade();
    if (previous) {
      const back = previous;
      previous = null;
      ({ files, problems, stops, total, position, frame } = back);
      shownOptions = back.options;
      setControls(shownOptions);
      notes = ['Opening was cancelled; the files before are shown again.'];
      send('run', { files: files, options: options(), stop: -1, index: false });
      view.show(frame);
      drawStrip('run');
      shown();
    } else if (!frame) {
      files = [];
      stops = [];
      total = null;
      position = -1;
      notes = ['Opening was cancelled.'];
      drawSide();
      report('cancelled');
    } else {
      drawSide();
      report('cancelled');
    }
  }

  // ---- files ----

  // Takes new files: .ZRV and .P ones in the order of their upper-case names, as zrvl's
  // search gives them. With none among them the run on screen stays as it is.
  function take(list) {
    const chosen = Array.from(list).map((file) => ({ name: file.name.toUpperCase(), file }));
    chosen.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    const pictures = chosen.filter((f) => /\.(ZRV|P)$/.test(f.name)).map((f) => ({ ...f, isP: f.name.endsWith('.P') }));
    notes = chosen.filter((f) => !/\.(ZRV|P)$/.test(f.name)).map((f) => `${f.name}: not a .ZRV or .P file; passed over.`);
    if (pictures.length === 0) {
      drawMessages();
      report(files.length > 0 ? 'passed-over' : 'empty');
      return;
    }
    const target = linkedStop >= 0 ? linkedStop : 0;
    linkedStop = -1;
    startRun(pictures, target);
  }

  function showSamples() {
    const open = () => take(zrvSamples.map(({ name, hex }) => {
      const bytes = new Uint8Array(hex.length / 2);
      for (let i = 0; i < bytes.length; i += 1) bytes[i] = parseInt(hex.substr(2 * i, 2), 16);
      return new File([bytes], name);
    }));
    if (typeof zrvSamples !== 'undefined') {
      open();
      return;
    }
    const script = document.createElement('script');
    script.src = 'samples.js';
    script.onload = open;
    document.head.append(script);
  }

  // ---- what is shown beside the screen ----

  function drawSide() {
    drawMessages();
    drawPictures();
    drawStatus();
  }

  // The stop on screen, or the last one past the end.
  const shownStop = () => stops[total !== null && position >= total ? total - 1 : position];

  // The lines are in an alert region: only lines that were not there before are added, so
  // that each is spoken once.
  function drawMessages() {
    const stop = shownStop();
    const reached = position === total ? Infinity : stop ? stop.file : -1;
    const lines = [...fieldLines(), ...notes];
    for (let i = 0; i < files.length; i += 1) if (problems.has(i) && i <= reached) lines.push(problems.get(i));
    const list = $('messages');
    const shown = Array.from(list.children, (item) => item.textContent);
    if (shown.length === lines.length && shown.every((text, i) => text === lines[i])) return;
    const item = (text) => Object.assign(document.createElement('li'), { textContent: text });
    if (shown.every((text, i) => text === lines[i])) list.append(...lines.slice(shown.length).map(item));
    else list.replaceChildren(...lines.map(item));
    view.layout();  // the lines take room above the screen
  }

  // The -I lines of the stop's pictures, made only for the rows in view.
  const pictureList = ZrvLists.virtual({
    box: $('pictures'),
    size: PICTURE_ROW,
    most: 4,
    make(i) {
      const stop = shownStop();
      const p = stop.pictures;
      const picture = { number: p.first + i, info: p.lines[p.info[i]], x: p.x[i], y: p.y[i] };
      const file = files[stop.file];
      const row = document.createElement('div');
      row.className = 'picture';
      row.setAttribute('role', 'listitem');
      row.setAttribute('aria-posinset', String(i + 1));
      row.setAttribute('aria-setsize', String(p.count));
      const title = document.createElement('h3');
      title.textContent = `${file.name} · picture ${number(picture.number)}`;
      const info = document.createElement('pre');
      const lines = `${picture.info.trimEnd()}\nPlace    : ${picture.x}, ${picture.y}`.split('\n');
      lines.forEach((text, n) => {
        const line = document.createElement('span');
        line.textContent = text + (n < lines.length - 1 ? '\n' : '');
        if (/[^\x20-\x7e]/.test(text)) line.lang = 'ja';
        info.append(line);
      });
      row.append(title, info);
      return row;
    },
  });

  function drawPictures() {
    const stop = shownStop();
    pictureList.resize(stop ? stop.pictures.count : 0);
  }

  // How far along the run the stop on screen is, and which picture of which file it shows.
  function drawStatus() {
    let text = 'Nothing open yet.';
    let label = 'The screen: nothing shown yet';
    const count = total !== null ? number(total) : `${number(stops.length)}${counting ? '…' : ' or more'}`;
    const stop = shownStop();
    const loading = files.length > 0 && position < 0;
    if (loading) {
      text = `Opening ${files[0].name}${files.length > 1 ? ` and ${number(files.length - 1)} more` : ''}…`;
      if (frame) label = `The screen as it was, while ${files[0].name} opens`;
    } else if (files.length > 0 && total === 0) {
      text = 'The files hold no picture to show.';
    } else if (files.length > 0 && position === total && stop) {
      text = `End of the run: ${number(total)} stop${total === 1 ? '' : 's'} in ${number(files.length)} file${files.length === 1 ? '' : 's'}.`;
      label = `The screen at the end of the run`;
    } else if (stop && position >= 0) {
      const file = files[stop.file];
      const drawn = stop.pictures.count;
      let which = `${number(drawn)} picture${drawn === 1 ? '' : 's'}`;
      if (file.isP) {
        const ofFile = stops.filter((s) => s && s.file === stop.file).length;
        const complete = total !== null || stops.some((s) => s && s.file > stop.file);
        which = `picture ${number(stop.pictures.first)} of ${number(ofFile)}${complete ? '' : '…'}`;
      }
      const damaged = problems.has(stop.file) ? ' · the file is damaged' : '';
      text = `Stop ${number(position + 1)} of ${count} · ${file.name} · file ${number(stop.file + 1)} of ${number(files.length)} · ${which}${damaged}`;
      label = `The screen: ${file.name}, ${which}${damaged}`;
    }
    say(text);
    canvas.setAttribute('aria-label', label);
    const busy = loading ? ' — loading…' : '';
    $('strip-title').textContent = stops.length > 0 ? `Stop ${number(Math.min(position, lastStop()) + 1)} of ${count}` : `Stops${busy}`;
    $('pictures-title').textContent = `Pictures${busy}`;
    $('palette-title').textContent = `Palette registers${busy}`;
    $('stop-parts').setAttribute('aria-busy', String(loading));
    if (!gotoTyped) $('goto').value = position >= 0 && files.length > 0 ? String(Math.min(position, lastStop()) + 1) : '';
    $('goto').max = String(total !== null ? total : '');
    document.body.classList.toggle('open', files.length > 0);
    for (const id of ['first', 'back', 'next', 'last', 'goto', 'save-screen', 'save-picture']) $(id).disabled = !frame || loading;
  }

  // The status speaks at once when it names something new; while the stops are counted,
  // their growing number is told at most once in STATUS_MS.
  let said = { text: '', kind: '', at: -Infinity };
  let sayLater = 0;
  function say(text) {
    clearTimeout(sayLater);
    if (text === said.text) return;
    const kind = text.replace(/ of [\d,]+…/g, ' of #…');
    const now = performance.now();
    const wait = kind === said.kind && kind !== text ? said.at + STATUS_MS - now : 0;
    if (wait > 0) {
      sayLater = setTimeout(() => say(text), wait);
      return;
    }
    $('status').textContent = text;
    said = { text, kind, at: now };
  }

  // ---- the thumbnails ----

  const strip = ZrvLists.virtual({
    box: $('strip'),
    size: THUMB_CELL,
    across: true,
    make(i) {
      const stop = stops[i];
      const cell = document.createElement('button');
      cell.type = 'button';
      cell.className = 'thumb';
      cell.dataset.stop = String(i);
      markCell(cell);
      const picture = document.createElement('canvas');
      picture.width = 160;
      picture.height = 100;
      const caption = document.createElement('span');
      caption.textContent = number(i + 1);
      cell.append(picture, caption);
      if (stop) {
        const file = files[stop.file];
        cell.setAttribute('aria-label', `Stop ${number(i + 1)}: ${file.name}${file.isP ? `, picture ${number(stop.pictures.first)}` : ''}`);
        if (thumbnails.has(i)) picture.getContext('2d').putImageData(thumbnails.get(i), 0, 0);
        else if (!thumbnailsAsked.has(i)) wantedThumbnails.push(i);
      }
      return cell;
    },
  });
  let wantedThumbnails = [];

  // The stop on screen is the strip's one place in the Tab order.
  function markCell(cell) {
    const current = Number(cell.dataset.stop) === Math.min(position, lastStop());
    cell.tabIndex = current ? 0 : -1;
    if (current) cell.setAttribute('aria-current', 'true');
    else cell.removeAttribute('aria-current');
  }

  // The strip for a new run ('run'), with more stops ('more'), or after a move ('moved').
  function drawStrip(change) {
    wantedThumbnails = [];
    if (change !== 'moved') strip.resize(stops.length, change === 'more');
    if (change !== 'more' && position >= 0) strip.reveal(Math.min(position, lastStop()));
    const cells = $('strip').querySelectorAll('.thumb');
    cells.forEach(markCell);
    askThumbnails();
    if ($('strip').contains(document.activeElement) && document.activeElement.tabIndex !== 0) {
      const current = $('strip').querySelector('.thumb[tabindex="0"]');
      if (current) current.focus();
    }
  }

  function askThumbnails() {
    if (wantedThumbnails.length === 0) return;
    wantedThumbnails.forEach((i) => thumbnailsAsked.add(i));
    send('thumbnails', { stops: wantedThumbnails });
    wantedThumbnails = [];
  }
  $('strip').addEventListener('scroll', askThumbnails, { passive: true });
  $('strip').addEventListener('click', (event) => {
    const cell = event.target.closest('.thumb');
    if (cell) go(Number(cell.dataset.stop));
  });

  // ---- downloads ----

  function download(bytes, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  const baseName = () => (shownStop() ? files[shownStop().file].name.replace(/\.[^.]*$/, '') : 'SCREEN');

  // The whole screen as pc98screen png writes it: square pixels (pHYs 1:1), or the 4:3
  // picture of 480 lines as its --aspect writes it.
  function saveScreen() {
    if (!frame) return;
    const { indices, colors } = frame;
    const tall = view.fourThree();
    download(ZrvPng.indexed({
      width: ZrvView.WIDTH,
      height: tall ? ZrvView.TALL : ZrvView.HEIGHT,
      indexAt: tall ? (x, y) => indices[view.sourceLine(y) * ZrvView.WIDTH + x] : (x, y) => indices[y * ZrvView.WIDTH + x],
      colors,
      pixelsPerUnit: [1, 1],
    }), `${baseName()}-screen.png`);
  }

  // The area of the stop's last picture, clipped to the screen, as pngdsave writes it after
  // zrvl -Epngdsave: in that picture's own palette, with its place (oFFs) and the pixel's
  // shape (pHYs 1:1, or 6:5 for the 4:3 monitor).
  function savePicture() {
    const stop = shownStop();
    if (!frame || !stop) return;
    const picture = stop.pictures.first + stop.pictures.count - 1;
    if (!stop.area) {
      notes = [`Picture ${number(picture)} of ${files[stop.file].name} lies off the screen; there is nothing to save.`];
      drawMessages();
      return;
    }
    const [x1, y1, x2, y2] = stop.area;
    const { indices } = frame;
    download(ZrvPng.indexed({
      width: x2 - x1 + 1,
      height: y2 - y1 + 1,
      indexAt: (x, y) => indices[(y1 + y) * ZrvView.WIDTH + x1 + x],
      colors: stop.colors,
      offset: [x1, y1],
      pixelsPerUnit: view.fourThree() ? [6, 5] : [1, 1],
    }), `${baseName()}-${picture}.png`);
  }

  // ---- the address ----

  function controlValues() {
    return { preset: $('preset').value, tone: $('tone').value, clear: $('clear').checked, fade: $('fade').checked,
      fadeTone: $('fade-tone').value };
  }

  function setControls(values) {
    $('preset').value = values.preset;
    $('tone').value = values.tone;
    $('clear').checked = values.clear;
    $('fade').checked = values.fade;
    $('fade-tone').value = values.fadeTone;
  }

  // The options, the display and the stop into the address, as a link would give them.
  function remember() {
    const o = options();
    const params = new URLSearchParams();
    if (o.preset !== DEFAULTS.preset) params.set('preset', o.preset < 0 ? 'off' : String(o.preset));
    if (o.tone !== DEFAULTS.tone) params.set('tone', String(o.tone));
    if (o.clear) params.set('clear', '1');
    if (o.fade) params.set('fade', String(o.fadeTone));
    if (view.fourThree()) params.set('shape', '4:3');
    if ($('zoom').value !== 'fit') params.set('zoom', $('zoom').value);
    if (files.length > 0 && (position >= 0 || asked >= 0)) params.set('stop', String(heading() + 1));
    const query = params.toString();
    history.replaceState(null, '', query ? `?${query}` : window.location.pathname);
  }

  // The address's options, each only when it is one the controls have.
  function readAddress() {
    const params = new URLSearchParams(window.location.search);
    const whole = (name, low, high) => {
      const value = params.get(name);
      return value !== null && /^\d+$/.test(value) && Number(value) >= low && Number(value) <= high ? value : null;
    };
    const preset = params.get('preset') === 'off' ? '-1' : whole('preset', 0, 6);
    if (preset !== null) $('preset').value = preset;
    // The numbers go into their fields as they are, where the fields' own rule judges them.
    const into = (id, name) => {
      $(id).value = params.get(name);
      if ($(id).value !== params.get(name)) notes.push(`The link's ${name}=${params.get(name)} is not a number; it is left out.`);
    };
    if (params.has('tone')) into('tone', 'tone');
    $('clear').checked = params.get('clear') === '1';
    if (params.has('fade')) {
      $('fade').checked = true;
      into('fade-tone', 'fade');
    }
    if (params.get('shape') === '4:3') $('shape').value = '4:3';
    if ([...$('zoom').options].some((o) => o.value === params.get('zoom'))) $('zoom').value = params.get('zoom');
    const stop = whole('stop', 1, 2 ** 31);
    if (stop !== null) linkedStop = Number(stop) - 1;
  }

  // ---- full screen ----

  function fullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  }

  document.addEventListener('fullscreenchange', () => {
    const on = document.fullscreenElement === stage;
    $('fullscreen').setAttribute('aria-pressed', String(on));
    view.layout();
  });

  // ---- tells whoever watches (tests, benchmarks) what the page has just done ----

  function report(state) {
    reports += 1;
    document.body.dataset.reports = String(reports);
    document.body.dataset.state = state;
    document.body.dataset.stop = String(position);
    document.dispatchEvent(new CustomEvent('zrv-shown', { detail: { state, stop: position } }));
  }

  // ---- keys and controls ----

  // The paging keys act where the screen, its thumbnails or the page itself has the focus,
  // never in a form control; a focused button keeps Space and Enter for itself.
  const KEYS = {
    ' ': next, ArrowRight: next, PageDown: next, ArrowLeft: back, PageUp: back, Home: first, End: last,
    f: fullScreen, F: fullScreen,
  };
  // Shift with ← or → scrolls a screen zoomed past its box sideways, as ↑ and ↓ scroll it
  // down and up.
  const SIDEWAYS = { ArrowLeft: -1, ArrowRight: 1 };
  document.addEventListener('keydown', (event) => {
    if (event.altKey || event.ctrlKey || event.metaKey) return;
    const target = event.target;
    const inStrip = $('strip').contains(target);
    const onScreen = target === document.body || target === document.documentElement || target === stage;
    if (!onScreen && !inStrip) return;
    if (inStrip && (event.key === ' ' || event.key === 'Enter')) return;
    if (event.shiftKey && SIDEWAYS[event.key]) {
      if (target !== stage) return;
      event.preventDefault();
      stage.scrollBy({ left: SIDEWAYS[event.key] * Math.max(40, stage.clientWidth / 8) });
      return;
    }
    const action = KEYS[event.key];
    if (!action) return;
    event.preventDefault();
    action();
  });

  // On a touch screen: a swipe across the screen, or a tap on its right or left half, moves
  // as Space and ← do; a screen zoomed past its box scrolls under the finger instead.
  const SWIPE = 40;  // px: the least sideways travel of a swipe
  const TAP = 10;    // px: the most a tap travels
  let touch = null;
  stage.addEventListener('pointerdown', (event) => {
    touch = event.pointerType === 'mouse' ? null : { x: event.clientX, y: event.clientY };
  });
  stage.addEventListener('pointercancel', () => {
    touch = null;
  });
  stage.addEventListener('pointerup', (event) => {
    if (!touch || files.length === 0) return;
    const dx = event.clientX - touch.x;
    const dy = event.clientY - touch.y;
    touch = null;
    const scrolls = stage.scrollWidth > stage.clientWidth;
    if (!scrolls && Math.abs(dx) >= SWIPE && Math.abs(dx) > 2 * Math.abs(dy)) {
      if (dx < 0) next();
      else back();
    } else if (Math.abs(dx) <= TAP && Math.abs(dy) <= TAP) {
      const box = stage.getBoundingClientRect();
      if (event.clientX >= box.left + box.width / 2) next();
      else back();
    }
  });

  $('open').addEventListener('click', () => $('files').click());
  $('samples').addEventListener('click', showSamples);
  $('files').addEventListener('change', (event) => {
    take(event.target.files);
    event.target.value = '';
  });
  $('next').addEventListener('click', next);
  $('back').addEventListener('click', back);
  $('first').addEventListener('click', first);
  $('last').addEventListener('click', last);
  // Once a number is taken (or the field left), the field shows the stop the status names.
  $('goto').addEventListener('input', () => {
    gotoTyped = true;
  });
  $('goto').addEventListener('change', () => {
    gotoTyped = false;
    const wanted = Math.trunc(Number($('goto').value));
    if (wanted >= 1) go(wanted - 1);
  });
  $('goto').addEventListener('blur', () => {
    gotoTyped = false;
  });
  $('save-screen').addEventListener('click', saveScreen);
  $('save-picture').addEventListener('click', savePicture);
  $('cancel').addEventListener('click', cancel);
  $('fullscreen').addEventListener('click', fullScreen);
  for (const id of ['preset', 'tone', 'clear', 'fade', 'fade-tone']) {
    $(id).addEventListener('change', () => {
      if (files.length > 0) startRun(files, heading());
      else {
        drawMessages();
        remember();
      }
    });
  }
  $('shape').addEventListener('change', () => {
    view.reshape();
    remember();
  });
  $('zoom').addEventListener('change', () => {
    view.layout();
    remember();
  });
  new ResizeObserver(() => view.layout()).observe($('view'));
  window.addEventListener('resize', () => view.layout());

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

  // Served, the page installs and works with no network: its manifest (which offers it for
  // .ZRV and .P files where the browser has file handling) and its service worker. From a
  // folder there is neither: a browser takes no manifest or service worker from file://.
  if (window.location.protocol !== 'file:') {
    document.head.append(Object.assign(document.createElement('link'), { rel: 'manifest', href: 'manifest.webmanifest' }));
    if ('serviceWorker' in navigator) navigator.serviceWorker.register('service-worker.js').catch(() => {});
  }
  if ('launchQueue' in window) {
    window.launchQueue.setConsumer(async (launch) => {
      const opened = await Promise.all(launch.files.map((handle) => handle.getFile()));
      if (opened.length > 0) take(opened);
    });
  }

  readAddress();
  view.reshape();
  view.show(null);
  drawMessages();
  drawStatus();
  startWorker();
  report('ready');
})();

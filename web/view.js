// The screen on the page: a stop's colour indices in the registers' colours, in the
// machine's square pixels (640 x 400 in a 16:10 area) or stretched to a 4:3 monitor
// (640 x 480, lines repeated as pc98screen png --aspect repeats them); shown at the
// largest size that fits, or the zoom chosen, and smoothed only where a pixel of the
// machine has less than a device pixel. Beside it the 16 palette registers.
'use strict';

const ZrvView = (() => {
  const WIDTH = 640;
  const HEIGHT = 400;
  const TALL = 480;   // the 4:3 picture's lines
  const ASIDE = 300;  // the least width of the column beside the screen
  const GAP = 16;
  const MARGIN = 12;  // below the screen, to the window's foot
  const SIDEWAYS_PHONE = window.matchMedia('(pointer: coarse) and (orientation: landscape)');
  const LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

  // Whether black digits show better on a colour than white ones: its relative luminance
  // (sRGB, as the contrast of text is measured) past the point where the two contrasts meet.
  function light(...rgb) {
    const [r, g, b] = rgb.map((v) => (v / 255 <= 0.04045 ? v / 255 / 12.92 : ((v / 255 + 0.055) / 1.055) ** 2.4));
    return 0.2126 * r + 0.7152 * g + 0.0722 * b > 0.179;
  }

  // The screen line that line y of the 4:3 picture shows.
  const sourceLine = (y) => Math.floor(((2 * y + 1) * HEIGHT) / (2 * TALL));

  // canvas: the screen; stage: what goes full screen; box: the screen and its column;
  // zoom, shape: the two choices; palette: the registers' box.
  function create({ canvas, stage, box, zoom, shape, palette }) {
    const context = canvas.getContext('2d');
    let indices = null;  // the stop's 640 x 400 colour indices
    let colors = null;   // 48 bytes: the 16 colours they show in
    let image = null;

    const fourThree = () => shape.value === '4:3';
    const lines = () => (fourThree() ? TALL : HEIGHT);

    // The picture onto the canvas, at its own size: 640 x 400, or 640 x 480 in 4:3; each
    // pixel one 32-bit word of the canvas's bytes, in the machine's byte order.
    function paint() {
      const height = lines();
      if (canvas.height !== height) canvas.height = height;
      if (!image || image.height !== height) image = context.createImageData(WIDTH, height);
      const out = new Uint32Array(image.data.buffer);
      const words = new Uint32Array(16);
      for (let n = 0; n < 16 && indices; n += 1) {
        const [r, g, b] = colors.subarray(3 * n, 3 * n + 3);
        words[n] = LITTLE_ENDIAN ? ((255 << 24) | (b << 16) | (g << 8) | r) >>> 0 : ((r << 24) | (g << 16) | (b << 8) | 255) >>> 0;
      }
      if (!indices) {
        out.fill(LITTLE_ENDIAN ? 0xff000000 : 0x000000ff);
      } else {
        for (let y = 0, to = 0; y < height; y += 1, to += WIDTH) {
          const from = (height === HEIGHT ? y : sourceLine(y)) * WIDTH;
          for (let x = 0; x < WIDTH; x += 1) out[to + x] = words[indices[from + x]];
        }
      }
      context.putImageData(image, 0, 0);
    }

    // The canvas's size on the page and where the column goes. Fit is the largest size
    // that fits: the largest whole number of device pixels a pixel (each pixel an even
    // square) where that is a CSS pixel or more; else the whole box, still sharp
    // (pixelated) while a pixel has a device pixel or more, smoothed below that. A touch
    // screen held sideways gives the screen the window's whole height. The column goes
    // beside the screen unless below gives more.
    function layout() {
      const height = lines();
      const ratio = window.devicePixelRatio || 1;
      const full = document.fullscreenElement === stage;
      const width = full ? window.innerWidth : box.clientWidth;
      const top = box.getBoundingClientRect().top + window.scrollY;
      const below = window.innerHeight - top - MARGIN;
      const room = full ? window.innerHeight : SIDEWAYS_PHONE.matches ? window.innerHeight - MARGIN
        : Math.max(HEIGHT / 2, below);
      const fit = (w, h) => Math.min(w / WIDTH, h / height);
      const size = (w, h) => {
        const whole = Math.floor(fit(w, h) * ratio) / ratio;
        return whole >= 1 ? whole : Math.floor(fit(w, h) * WIDTH * ratio) / (WIDTH * ratio);
      };
      const chosen = zoom.value === 'fit' ? 0 : Number(zoom.value) / ratio;  // n× is n device pixels a pixel
      const besideWidth = width - ASIDE - GAP;
      let scale;
      let beside = false;
      if (full) {
        scale = chosen || size(width, room);
      } else if (chosen) {
        scale = chosen;
        beside = chosen * WIDTH <= besideWidth;
      } else {
        const besideScale = size(besideWidth, room);
        scale = size(width, room);
        beside = besideScale >= 1 && besideScale >= scale;
        if (beside) scale = besideScale;
      }
      canvas.style.width = `${scale * WIDTH}px`;
      canvas.style.height = `${scale * height}px`;
      canvas.classList.toggle('smooth', scale * ratio < 1);
      stage.style.maxHeight = full ? '' : `${room}px`;
      box.classList.toggle('beside', beside);
      stage.classList.toggle('scrolls', stage.scrollWidth > stage.clientWidth);
      const whole = Number.isInteger(scale * ratio);
      zoom.options[0].textContent = `fit (${zoom.value === 'fit' && whole ? `${scale * ratio}×` : 'to the window'})`;
    }

    // The registers: each colour with its raw values, as hex digits (two a value past 15).
    function drawPalette(shown, registers) {
      const cells = [];
      for (let n = 0; n < 16; n += 1) {
        const raw = Array.from(registers.subarray(3 * n, 3 * n + 3));
        const digits = raw.every((v) => v < 16) ? raw.map((v) => v.toString(16).toUpperCase()).join('')
          : raw.map((v) => v.toString(16).toUpperCase().padStart(2, '0')).join(' ');
        const [r, g, b] = shown.subarray(3 * n, 3 * n + 3);
        const cell = document.createElement('li');
        cell.style.backgroundColor = `rgb(${r}, ${g}, ${b})`;
        cell.classList.toggle('light', light(r, g, b));
        cell.textContent = digits;
        cell.setAttribute('aria-label', `register ${n}: ${digits}`);
        cells.push(cell);
      }
      palette.replaceChildren(...cells);
    }

    return {
      // A stop's screen: its indices and colours (nothing: the black screen of power-on).
      show(frame) {
        indices = frame ? frame.indices : null;
        colors = frame ? frame.colors : null;
        paint();
        if (frame) drawPalette(frame.colors, frame.registers);
        else palette.replaceChildren();
      },
      // The same screen in other colours, as a fade step leaves the registers.
      recolor(shown, registers) {
        colors = shown;
        paint();
        drawPalette(shown, registers);
      },
      // After a change of shape: the canvas's own size first, then its size on the page.
      reshape() {
        paint();
        layout();
      },
      layout,
      fourThree,
      sourceLine,
    };
  }

  return { create, WIDTH, HEIGHT, TALL };
})();

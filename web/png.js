// Indexed PNG files as the native tools write them through libpng's defaults, byte for
// byte: 4-bit palette rows without filters; zlib level 6, memLevel 8, the default
// strategy, the window cut down for small images and the stream's window field then
// tightened (as libpng does); IDAT chunks of 8,192 bytes; then oFFs and pHYs after PLTE.
// pako, with zlib's own hash, does the deflate and CRC32 the chunk checksums.
'use strict';
/* global pako, CRC32 */

const ZrvPng = (() => {
  const SIGNATURE = [137, 80, 78, 71, 13, 10, 26, 10];
  const IDAT_BYTES = 8192;  // libpng's output buffer: one IDAT each time it fills

  // A chunk: length, type, data, CRC of type and data.
  function chunk(type, data) {
    const out = new Uint8Array(12 + data.length);
    const view = new DataView(out.buffer);
    view.setUint32(0, data.length);
    for (let i = 0; i < 4; i += 1) out[4 + i] = type.charCodeAt(i);
    out.set(data, 8);
    view.setUint32(8 + data.length, CRC32.buf(out.subarray(4, 8 + data.length)) >>> 0);
    return out;
  }

  // Big-endian 32-bit numbers (two's complement for negative ones) and one trailing byte.
  function numbers(values, last) {
    const out = new Uint8Array(4 * values.length + 1);
    const view = new DataView(out.buffer);
    values.forEach((value, i) => view.setUint32(4 * i, value >>> 0));
    out[4 * values.length] = last;
    return out;
  }

  // The rows as PNG takes them: a filter byte (none), then two pixels a byte, left one high.
  function packedRows(width, height, indexAt) {
    const rowBytes = (width + 1) >> 1;
    const raw = new Uint8Array((rowBytes + 1) * height);
    for (let y = 0; y < height; y += 1) {
      const row = y * (rowBytes + 1) + 1;
      for (let x = 0; x < width; x += 1) raw[row + (x >> 1)] |= (x & 1) ? indexAt(x, y) : indexAt(x, y) << 4;
    }
    return raw;
  }

  // The zlib stream of the rows, as libpng makes it.
  function compressed(raw) {
    // libpng asks zlib for no more window than the data needs (262 bytes of lookahead included)...
    let windowBits = 15;
    if (raw.length <= 16384) {
      for (let half = 1 << (windowBits - 1); raw.length + 262 <= half; half >>= 1) windowBits -= 1;
    }
    const stream = pako.deflate(raw, { level: 6, windowBits, memLevel: 8, strategy: 0, legacyHash: true });
    // ...then writes the smallest window that covers the data into the stream's header.
    if (raw.length <= 16384 && (stream[0] & 0x0f) === 8 && (stream[0] & 0xf0) <= 0x70) {
      let info = stream[0] >> 4;
      let half = 1 << (info + 7);
      if (raw.length <= half) {
        do {
          half >>= 1;
          info -= 1;
        } while (info > 0 && raw.length <= half);
        stream[0] = (stream[0] & 0x0f) | (info << 4);
        const flags = stream[1] & 0xe0;
        stream[1] = flags + 0x1f - (((stream[0] << 8) + flags) % 0x1f);
      }
    }
    return stream;
  }

  // A 4-bit palette PNG of `width` x `height` pixels: indexAt(x, y) gives each pixel's colour
  // index, colors the 16 entries as 48 bytes; offset [x, y] for an oFFs chunk (in pixels),
  // pixelsPerUnit [x, y] for pHYs (unit unknown). Gives the file's bytes.
  function indexed({ width, height, indexAt, colors, offset = null, pixelsPerUnit }) {
    const parts = [Uint8Array.from(SIGNATURE)];
    const header = numbers([width, height], 4);
    parts.push(chunk('IHDR', Uint8Array.from([...header, 3, 0, 0, 0])));
    parts.push(chunk('PLTE', colors));
    if (offset) parts.push(chunk('oFFs', numbers(offset, 0)));
    parts.push(chunk('pHYs', numbers(pixelsPerUnit, 0)));
    const stream = compressed(packedRows(width, height, indexAt));
    for (let at = 0; at < stream.length; at += IDAT_BYTES) parts.push(chunk('IDAT', stream.subarray(at, at + IDAT_BYTES)));
    parts.push(chunk('IEND', new Uint8Array(0)));
    const out = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
    parts.reduce((at, part) => (out.set(part, at), at + part.length), 0);
    return out;
  }

  return { indexed };
})();

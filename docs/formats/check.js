// Checks the Kaitai Struct description of the picture file against zrvunpack --info --json:
// compiles zrv_picture_file.ksy with kaitai-struct-compiler, parses each file with the
// kaitai-struct runtime, and compares every picture's kind, place, size, byte range,
// palette and the stray bytes between them, and each file's size and SHA-256.
//   node check.js INFO.json FILE...    (the files in the order INFO names them)
'use strict';
const fs = require('fs');
const path = require('path');
const crypto = require('crypto');
const { parser, stream, Differences } = require('./kaitai');

const hex = (n) => n.toString(16).padStart(2, '0');

// The pictures of a parsed file as --info lists them, and the stray bytes after the last.
function pictures(file) {
  const Kind = file.constructor.PictureKind;
  const found = [];
  let stray = 0;
  let x0 = -14, y0 = 0;  // where a first tile's predecessor would stand
  file.pictures.forEach((p, i) => {
    const range = file._debug.pictures.arr[i];
    if (p.kind === Kind.STRAY) return void (stray += 1);
    const b = p.body;
    let kind, place, own = null;
    if (p.kind === Kind.RAW_TILE) {
      kind = 'raw';
      place = { x0: x0 + 14, y0, width: 14, height: 128 };
    } else {
      place = b.placement;
      kind = p.kind === Kind.BETA ? 'beta' : b.paletteFlag === 2 ? 'zrv' : 'zrv-nopal';
      if (b.palette) own = b.palette.map((e) => hex(e.red) + hex(e.green) + hex(e.blue));
    }
    x0 = place.x0, y0 = place.y0;
    found.push({ kind, x: place.x0 * 8, y: place.y0, width: place.width * 8, height: place.height,
                 offset: range.start, bytes: range.end - range.start, own, stray_bytes_before: stray });
    stray = 0;
  });
  return { found, stray };
}

async function main() {
  const [infoFile, ...names] = process.argv.slice(2);
  const ZrvPictureFile = await parser(path.join(__dirname, 'zrv_picture_file.ksy'));
  const info = JSON.parse(fs.readFileSync(infoFile, 'utf8'));
  const differences = new Differences();
  const expect = differences.expect.bind(differences);
  if (info.files.length !== names.length) throw new Error(`${infoFile} lists ${info.files.length} files, not ${names.length}`);
  names.forEach((name, f) => {
    const listed = info.files[f];
    const bytes = fs.readFileSync(name);
    expect(`${name}: bytes`, bytes.length, listed.bytes);
    expect(`${name}: sha256`, crypto.createHash('sha256').update(bytes).digest('hex'), listed.sha256);
    const parsed = new ZrvPictureFile(stream(bytes));
    parsed._read();
    const { found, stray } = pictures(parsed);
    expect(`${name}: pictures`, found.length, listed.pictures.length);
    found.forEach((p, i) => {
      const l = listed.pictures[i];
      if (!l) return;
      for (const key of ['kind', 'x', 'y', 'width', 'height', 'offset', 'bytes', 'stray_bytes_before'])
        expect(`${name}: picture ${i}: ${key}`, p[key], l[key]);
      expect(`${name}: picture ${i}: palette`, p.own, l.palette.own ?? null);
      const own = bytes.subarray(p.offset, p.offset + p.bytes);
      expect(`${name}: picture ${i}: sha256`, crypto.createHash('sha256').update(own).digest('hex'), l.sha256);
    });
    expect(`${name}: stray_bytes_after`, stray, listed.stray_bytes_after);
    console.log(`${name}: ${found.length} pictures`);
  });
  differences.end('check');
}

main().catch((e) => {
  console.error(`check: ${e.stack || e}`);
  process.exit(1);
});

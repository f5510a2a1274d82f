// Checks the Kaitai Struct description of the screen device against `pc98screen status
// --json`: the display state, the palette registers, the key buffer and the text cursor.
//   node check-device.js STATUS.json DEVICE
'use strict';
const fs = require('fs');
const path = require('path');
const { parser, stream, Differences } = require('./kaitai');

const hex = (n) => n.toString(16).padStart(2, '0');

async function main() {
  const [statusFile, deviceFile] = process.argv.slice(2);
  const Device = await parser(path.join(__dirname, 'pc98_screen_device.ksy'));
  const status = JSON.parse(fs.readFileSync(statusFile, 'utf8'));
  const bytes = fs.readFileSync(deviceFile);
  const d = new Device(stream(bytes));
  d._read();
  const differences = new Differences();
  const expect = differences.expect.bind(differences);
  expect('size', d.size, bytes.length);
  expect('end of the record', d._debug.text.end, bytes.length);
  expect('machine', d.hires ? 'high-resolution' : 'normal', status.machine);
  expect('analog_mode', d.analogMode === 1, status.analog_mode);
  expect('mode_640x400', d.mode640x400 === 1, status.mode_640x400);
  expect('graphics', d.graphicsOn === 1, status.graphics);
  expect('text', d.textHidden === 0, status.text);
  expect('grcg_mode', d.grcgMode, status.grcg_mode);
  expect('grcg_tiles', d.grcgTiles, status.grcg_tiles);
  expect('palette', d.palette.map((e) => hex(e.red) + hex(e.green) + hex(e.blue)), status.palette);
  expect('keys_waiting', d.keyBuffer.keysWaiting, status.keys_waiting);
  expect('cursor', d.text.cursorShown === 1, status.cursor);
  expect('function_keys', d.text.functionKeysShown === 1, status.function_keys);
  expect('cursor_position', { column: d.text.cursorColumn + 1, row: d.text.cursorRow + 1 }, status.cursor_position);
  differences.end('check-device');
  console.log(`${deviceFile}: version ${d.version}, ${bytes.length} bytes`);
}

main().catch((e) => {
  console.error(`check-device: ${e.stack || e}`);
  process.exit(1);
});

// The parser that kaitai-struct-compiler makes of a .ksy file, with the byte range of
// every field (its debug mode: parse with new Parser(stream), then _read()).
'use strict';
const fs = require('fs');
const path = require('path');
const yaml = require('js-yaml');
const compiler = require('kaitai-struct-compiler');

async function parser(ksyFile) {
  const files = await compiler.compile('javascript', yaml.load(fs.readFileSync(ksyFile, 'utf8')), null, true);
  const [name, code] = Object.entries(files)[0];
  const exports = {};
  new Function('exports', 'require', code)(exports, (module) => require(module));
  return exports[path.basename(name, '.js')];
}

// A stream over a file's bytes.
function stream(bytes) {
  const KaitaiStream = require('kaitai-struct/KaitaiStream');
  return new KaitaiStream(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length));
}

// Collects differences between what a description gives and what a program says.
class Differences {
  constructor() { this.found = []; }
  expect(what, got, want) {
    if (JSON.stringify(got) !== JSON.stringify(want))
      this.found.push(`${what}: the description gives ${JSON.stringify(got)}, the program ${JSON.stringify(want)}`);
  }
  // Reports them and ends with code 1 when there are any.
  end(program) {
    for (const d of this.found) console.error(`${program}: ${d}`);
    if (this.found.length) process.exit(1);
  }
}

module.exports = { parser, stream, Differences };

// A check of an ImHex pattern as far as it can be made without ImHex: its tokens (strings,
// comments, numbers, names), balanced brackets and attribute brackets, every top-level
// declaration ended by ';', and every type it declares something of and every function a
// format attribute names defined in it or built in.
//   node check-hexpat.js FILE.hexpat
'use strict';
const fs = require('fs');

const builtinTypes = new Set(['u8', 'u16', 'u24', 'u32', 'u48', 'u64', 'u96', 'u128', 's8', 's16', 's24', 's32',
  's48', 's64', 's96', 's128', 'float', 'double', 'char', 'char16', 'bool', 'str', 'auto', 'padding']);

function tokens(text) {
  const list = [];
  const re = /\s+|\/\/[^\n]*|\/\*[\s\S]*?\*\/|"(?:[^"\\\n]|\\.)*"|'(?:[^'\\\n]|\\.)*'|0x[0-9A-Fa-f]+|\d+|[A-Za-z_][A-Za-z0-9_]*(?:::[A-Za-z_][A-Za-z0-9_]*)*|\[\[|\]\]|<<=|>>=|&&|\|\||[=!<>+\-*\/%&|^]=|<<|>>|[#(){}\[\];,.<>=+\-*\/%&|^!~?:@$]/y;
  let line = 1;
  while (re.lastIndex < text.length) {
    const at = re.lastIndex;
    const m = re.exec(text);
    if (!m) throw new Error(`line ${line}: unexpected character ${JSON.stringify(text[at])}`);
    if (!/^\s|^\/[\/*]/.test(m[0])) list.push({ text: m[0], line });
    line += (m[0].match(/\n/g) || []).length;
  }
  return list;
}

function check(text) {
  const problems = [];
  const list = tokens(text.replace(/^#(pragma|include)[^\n]*$/gm, (l) => ' '.repeat(l.length)));
  const pairs = { ')': '(', ']': '[', '}': '{', ']]': '[[' };
  const open = [];
  for (const t of list) {
    if ('([{'.includes(t.text) || t.text === '[[') open.push(t);
    else if (t.text in pairs) {
      const o = open.pop();
      if (!o || o.text !== pairs[t.text]) problems.push(`line ${t.line}: ${t.text} closes ${o ? o.text + ' of line ' + o.line : 'nothing'}`);
    }
  }
  for (const o of open) problems.push(`line ${o.line}: ${o.text} is never closed`);
  // Top-level declarations end with ';' (after a struct's or function's closing brace too).
  let depth = 0;
  for (let i = 0; i < list.length; ++i) {
    const t = list[i].text;
    if ('([{'.includes(t) || t === '[[') ++depth;
    else if (t in pairs) {
      --depth;
      if (t === '}' && depth === 0 && (list[i + 1] || {}).text !== ';' && (list[i + 1] || {}).text !== '[[')
        problems.push(`line ${list[i].line}: a top-level block is not ended by ';'`);
    }
  }
  const defined = new Set(builtinTypes);
  const functions = new Set();
  list.forEach((t, i) => {
    if (['struct', 'bitfield', 'enum', 'union', 'using'].includes(t.text) && list[i + 1]) defined.add(list[i + 1].text);
    if (t.text === 'fn' && list[i + 1]) functions.add(list[i + 1].text);
  });
  list.forEach((t, i) => {
    // NAME NAME [ or ; or = or @ or < at a statement's start: a declaration of the first's type
    const before = (list[i - 1] || {}).text;
    const next = list[i + 1], after = list[i + 2];
    const starts = !before || [';', '{', '}', ')', 'else', ']]'].includes(before);
    if (starts && /^[A-Za-z_]\w*$/.test(t.text) && next && /^[A-Za-z_]\w*$/.test(next.text) && after &&
        ['[', '[[', ';', '=', '@', '<'].includes(after.text) && !['return', 'fn', 'struct', 'if', 'else', 'import'].includes(t.text) &&
        !defined.has(t.text))
      problems.push(`line ${t.line}: type ${t.text} is not defined`);
    if (t.text === 'format' && before !== '.' && next && next.text === '(' && after && after.text.startsWith('"')) {
      const name = JSON.parse(after.text);
      if (!functions.has(name)) problems.push(`line ${t.line}: format function ${name} is not defined`);
    }
  });
  return problems;
}

const file = process.argv[2];
const problems = check(fs.readFileSync(file, 'utf8'));
for (const p of problems) console.error(`check-hexpat: ${file}: ${p}`);
if (problems.length) process.exit(1);
console.log(`${file}: brackets, declarations and names in order`);

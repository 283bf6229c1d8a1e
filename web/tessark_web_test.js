// The page's conversion under node against the native tool: for a table of
// pictures and looks, the text that web/tessark_web.cpp gives from the
// pixels equals, byte for byte, what `tessark` writes for the same picture
// (an RGBA PNG, which it decodes itself) and the same options.
//   node tessark_web_test.js BUILD/tessark.js path/to/native/tessark
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { pattern, png } = require('./test_pictures.js');
const { toolArguments } = require('./look.js');

const [moduleFile, tool] = process.argv.slice(2);
if (!moduleFile || !tool) {
  console.error('usage: node tessark_web_test.js tessark.js tessark');
  process.exit(2);
}

// The page's text of `picture` in `look`, and the reads it made.
function convertInPage(module, picture, look) {
  const pieces = [];
  const reads = [];
  const cause = module.convert(
    {
      width: picture.width,
      height: picture.height,
      readRgba(y, x, count, rows) {
        reads.push({ y, x, count, rows });
        const out = new Uint8Array(count * rows * 4);
        for (let r = 0; r < rows; ++r) {
          const from = ((y + r) * picture.width + x) * 4;
          out.set(picture.rgba.subarray(from, from + count * 4), r * count * 4);
        }
        return out;
      },
    },
    look,
    (bytes) => pieces.push(Buffer.from(bytes)));
  return { cause, text: Buffer.concat(pieces), reads };
}

function firstDifference(a, b) {
  const n = Math.min(a.length, b.length);
  for (let i = 0; i < n; ++i) if (a[i] !== b[i]) return i;
  return n;
}

const looks = [
  {},
  { width: 40 },
  { fit: true, width: 50, height: 20 },
  { height: 10, aspect: 1.5 },
  { width: 33, height: 17 },
  { invert: true, width: 30 },
  { ramp: ' .:#', width: 30 },
  { normalize: true, width: 30 },
  { gamma: 2.2, width: 30 },
  { dither: true, width: 30 },
  { normalize: true, dither: true, invert: true, width: 30 },
  { color: true, mode: 'chars', colors: '24bit', width: 30 },
  { color: true, mode: 'cells', colors: '256', width: 30 },
  { color: true, mode: 'blocks', colors: '16', dither: true, width: 30 },
  { color: true, mode: 'blocks', colors: '256', fit: true, width: 40, height: 12 },
  { html: true, width: 30 },
  { html: true, color: true, mode: 'blocks', colors: '24bit', width: 30, invert: true },
  { html: true, ramp: '<&>"\' ', width: 20 },
  { lf: true, width: 30 },
];

const pictures = [
  // name, picture, the looks it is converted in
  ['pattern.png', pattern(61, 37, false), looks],
  ['alpha.png', pattern(48, 40, true), looks.slice(0, 6).concat([looks[11], looks[16]])],
  // Taller than one band of rows (1 MiB of RGBA), so read in several.
  ['tall.png', pattern(40, 9000, false), [{ width: 20 }, { normalize: true, width: 20 }, { color: true, mode: 'blocks', colors: '24bit', width: 20 }]],
  // A row over 1 MiB of RGBA is read in parts, and one over 2^20 pixels
  // is scaled a piece at a time.
  ['wide.png', pattern(1100000, 3, true), [{ width: 30 }, { width: 40, height: 2, color: true, mode: 'cells', colors: '256' }]],
];

async function main() {
  const factory = require(path.resolve(moduleFile));
  const module = await factory();
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tessark-web-test-'));
  let passed = 0;
  let failed = 0;
  try {
    for (const [name, picture, pictureLooks] of pictures) {
      const file = path.join(dir, name);
      fs.writeFileSync(file, png(picture));
      for (const look of pictureLooks) {
        const args = toolArguments(look);
        const label = `${name} ${args.join(' ') || '(no options)'}`;
        const out = path.join(dir, 'out');
        const run = childProcess.spawnSync(tool, [...args, '-o', out, file], { encoding: 'utf8' });
        assert.strictEqual(run.status, 0, `${label}: tessark failed: ${run.stderr}`);
        const expected = fs.readFileSync(out);
        const page = convertInPage(module, picture, { ...look, title: name });
        try {
          assert.strictEqual(page.cause, null, `${label}: the page refused: ${page.cause}`);
          if (!page.text.equals(expected)) {
            const at = firstDifference(page.text, expected);
            assert.fail(`${label}: the page's ${page.text.length} bytes differ from the tool's ` +
                        `${expected.length} at byte ${at}: ` +
                        `${JSON.stringify(page.text.subarray(at, at + 24).toString('latin1'))} against ` +
                        `${JSON.stringify(expected.subarray(at, at + 24).toString('latin1'))}`);
          }
          // The heap holds a band of rows, never the whole picture.
          const rowBytes = picture.width * 4;
          for (const read of page.reads) {
            assert.ok(read.count * read.rows * 4 <= Math.max(1 << 20, Math.min(rowBytes, 4 << 20)),
                      `${label}: a read of ${read.count} x ${read.rows} pixels`);
          }
          console.log(`ok ${label} (${expected.length} bytes)`);
          ++passed;
        } catch (e) {
          console.log(`FAIL ${e.message}`);
          ++failed;
        }
      }
    }

    // A picture of 48 MB of RGBA, in the tool's look for a terminal of 120
    // columns: the heap keeps its first 16 MiB, since the picture goes in
    // a band at a time.
    {
      const big = pattern(4000, 3000, false);
      const file = path.join(dir, 'big.png');
      fs.writeFileSync(file, png(big));
      const look = { width: 120 };
      const out = path.join(dir, 'out');
      childProcess.spawnSync(tool, [...toolArguments(look), '-o', out, file]);
      const page = convertInPage(module, big, { ...look, title: 'big.png' });
      const heap = module.HEAPU8.length;
      if (page.cause === null && page.text.equals(fs.readFileSync(out)) && heap <= 16 << 20) {
        console.log(`ok big.png ${toolArguments(look).join(' ')}, the heap at ${heap >> 20} MiB`);
        ++passed;
      } else {
        console.log(`FAIL big.png: ${page.cause}, the heap at ${heap} bytes`);
        ++failed;
      }
    }

    // What the tool refuses on its command line, the page refuses in the
    // same words, and writes nothing.
    const picture = pattern(8, 8, false);
    const file = path.join(dir, 'small.png');
    fs.writeFileSync(file, png(picture));
    const refused = [
      { ramp: '#' }, { ramp: 'ab\u00e9' }, { gamma: 20 }, { aspect: 0.05, width: 4 },
      { width: 2000000 }, { height: -3 },
    ];
    for (const look of refused) {
      const run = childProcess.spawnSync(tool, [...toolArguments(look), file], { encoding: 'utf8' });
      const words = run.stderr.split('\n')[0].replace(/^tessark: /, '');
      const page = convertInPage(module, picture, look);
      if (run.status === 2 && page.cause === words && page.text.length === 0) {
        console.log(`ok refused ${JSON.stringify(look)}: ${words}`);
        ++passed;
      } else {
        console.log(`FAIL ${JSON.stringify(look)}: the page says ${JSON.stringify(page.cause)} ` +
                    `(${page.text.length} bytes), the tool ${JSON.stringify(run.stderr)}`);
        ++failed;
      }
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});

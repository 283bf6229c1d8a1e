// The page in Debian's headless Chromium, opened from disk: a picture set on
// its file input, its text compared with the tool's, byte for byte, for a
// table of pictures (PNG, JPEG, GIF, WebP) and looks; its screenshot, its
// saved files, its layout at a phone's width, its refusal of a picture too
// large, and how long its main thread is ever busy while a big picture
// converts. No console error and no network request is allowed throughout.
//   node page_browser_test.js BUILD/tessark.html path/to/native/tessark
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { Chromium } = require('./chromium.js');
const { pattern, quarters, png, bmp, wideProfile, claimingPng, readPng } = require('./test_pictures.js');
const { toolArguments, commandLine } = require('./look.js');

const [pageFile, tool] = process.argv.slice(2).map((p) => p && path.resolve(p));
if (!pageFile || !tool) {
  console.error('usage: node page_browser_test.js tessark.html tessark');
  process.exit(2);
}
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'tessark-page-test-'));
const downloads = path.join(dir, 'downloads');
fs.mkdirSync(downloads);
const pageUrl = 'file://' + pageFile;

function run(command, args) {
  const result = childProcess.spawnSync(command, args, { encoding: 'latin1' });
  if (result.status !== 0) throw new Error(`${command} ${args.join(' ')}: ${result.stderr}`);
  return result;
}

// The pictures, made here: a PNG of its own and the codecs' own encoders'
// files of it.
function makePictures() {
  const file = (name) => path.join(dir, name);
  const ppm = (picture) => Buffer.concat([
    Buffer.from(`P6 ${picture.width} ${picture.height} 255\n`),
    Buffer.from(picture.rgba.filter((_, i) => i % 4 !== 3)),
  ]);
  const colours = pattern(61, 37, false);
  fs.writeFileSync(file('pattern.png'), png(colours));
  fs.writeFileSync(file('alpha.png'), png(pattern(48, 40, true)));
  fs.writeFileSync(file('pattern.ppm'), ppm(colours));
  run('cjpeg', ['-quality', '90', '-sample', '1x1', '-outfile', file('pattern.jpg'), file('pattern.ppm')]);
  run('cjpeg', ['-quality', '85', '-outfile', file('pattern-420.jpg'), file('pattern.ppm')]);
  // With a colour profile of wide primaries, which neither the tool nor
  // the page applies.
  fs.writeFileSync(file('wide.icc'), wideProfile());
  run('cjpeg', ['-quality', '90', '-icc', file('wide.icc'), '-outfile', file('profiled.jpg'), file('pattern.ppm')]);
  fs.writeFileSync(file('pattern.bmp'), bmp(colours));
  run('cwebp', ['-quiet', '-lossless', file('alpha.png'), '-o', file('alpha.webp')]);
  run('cwebp', ['-quiet', '-q', '80', file('pattern.png'), '-o', file('pattern.webp')]);
  run('/usr/bin/convert', [file('alpha.png'), file('alpha.gif')]);
  // The JPEG marked as taken turned a quarter to the right (EXIF
  // orientation 6): the tool and the page both turn it upright.
  const jpeg = fs.readFileSync(file('pattern.jpg'));
  const tiff = Buffer.from([0x4d, 0x4d, 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0]);
  const exif = Buffer.concat([Buffer.from('Exif\0\0', 'latin1'), tiff]);
  const app1 = Buffer.concat([Buffer.from([0xff, 0xe1, (exif.length + 2) >> 8, (exif.length + 2) & 0xff]), exif]);
  fs.writeFileSync(file('turned.jpg'), Buffer.concat([jpeg.subarray(0, 2), app1, jpeg.subarray(2)]));
  fs.writeFileSync(file('quarters.png'), png(quarters(64, 64)));
  fs.writeFileSync(file('huge.png'), claimingPng(100000, 100000));
  fs.writeFileSync(file('big.ppm'), ppm(pattern(4000, 3000, false)));
  run('cjpeg', ['-quality', '85', '-outfile', file('big.jpg'), file('big.ppm')]);
  return file;
}

let passed = 0;
let failed = 0;
function check(label, test) {
  try {
    test();
    console.log('ok ' + label);
    ++passed;
  } catch (e) {
    console.log('FAIL ' + label + ': ' + e.message);
    ++failed;
  }
}

function toolBytes(file, look) {
  const out = path.join(dir, 'tool-out');
  run(tool, [...toolArguments(look), '-o', out, file]);
  return fs.readFileSync(out);
}

function sameBytes(actual, expected, what) {
  if (actual.equals(expected)) return;
  let at = 0;
  while (at < actual.length && actual[at] === expected[at]) ++at;
  assert.fail(`${what}: ${actual.length} bytes against the tool's ${expected.length}, ` +
              `first differing at ${at}: ${JSON.stringify(actual.subarray(at, at + 20).toString('latin1'))} ` +
              `against ${JSON.stringify(expected.subarray(at, at + 20).toString('latin1'))}`);
}

async function main() {
  const file = makePictures();
  const chromium = await Chromium.start({ width: 1200, height: 900 });
  const problems = [];  // console errors, exceptions, requests off the page
  const downloaded = new Map();  // guid -> completed
  chromium.on((m) => {
    if (m.method === 'Runtime.consoleAPICalled' && (m.params.type === 'error' || m.params.type === 'assert')) {
      problems.push('console error: ' + m.params.args.map((a) => a.value || a.description).join(' '));
    } else if (m.method === 'Runtime.exceptionThrown') {
      problems.push('exception: ' + JSON.stringify(m.params.exceptionDetails.exception?.description || m.params.exceptionDetails.text));
    } else if (m.method === 'Log.entryAdded' && m.params.entry.level === 'error') {
      problems.push('log error: ' + m.params.entry.text + ' ' + (m.params.entry.url || ''));
    } else if (m.method === 'Network.requestWillBeSent') {
      const url = m.params.request.url;
      if (url !== pageUrl && !/^(blob|data):/.test(url)) problems.push('request: ' + url);
    } else if (m.method === 'Browser.downloadProgress' && m.params.state === 'completed') {
      downloaded.set(m.params.guid, true);
    }
  });
  try {
    await chromium.send('Browser.setDownloadBehavior', { behavior: 'allowAndName', downloadPath: downloads, eventsEnabled: true });
    const { sessionId } = await chromium.newPage();
    const send = (method, params) => chromium.send(method, params, sessionId);
    for (const domain of ['Page', 'Runtime', 'Network', 'Log', 'DOM']) await send(domain + '.enable');
    // Every main-thread task over 50 ms, from the page's start.
    await send('Page.addScriptToEvaluateOnNewDocument', {
      source: 'window.__longTasks = []; new PerformanceObserver((l) => { for (const e of l.getEntries()) window.__longTasks.push(e.duration); }).observe({ type: "longtask", buffered: true });',
    });
    const evaluate = async (expression) => {
      const { result, exceptionDetails } = await send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
      if (exceptionDetails) throw new Error(expression + ': ' + JSON.stringify(exceptionDetails));
      return result.value;
    };
    const load = async () => {
      const loaded = chromium.waitFor((m) => m.method === 'Page.loadEventFired' && m.sessionId === sessionId, 30000, 'the page to load');
      await send('Page.navigate', { url: pageUrl });
      await loaded;
      current = null;
    };
    // Waits until the page shows the latest conversion, or refuses.
    const settled = async (ms = 60000) => {
      const start = Date.now();
      for (;;) {
        const state = await evaluate('document.documentElement.dataset.state');
        if (state === 'shown' || state === 'refused' || state === 'idle') return state;
        if (Date.now() - start > ms) throw new Error('the page is still ' + state);
        await new Promise((r) => setTimeout(r, 25));
      }
    };
    let current = null;  // the file on the input
    const setFile = async (name) => {
      if (name === current) return settled();
      current = name;
      const { root } = await send('DOM.getDocument', {});
      const { nodeId } = await send('DOM.querySelector', { nodeId: root.nodeId, selector: '#file' });
      await evaluate('document.documentElement.dataset.state = "working"');
      await send('DOM.setFileInputFiles', { nodeId, files: [file(name)] });
      return settled();
    };
    // Sets the form to a look as a person would, and waits for its text.
    const setLook = async (look) => {
      await evaluate(`(() => {
        const look = ${JSON.stringify(look)};
        const $ = (id) => document.getElementById(id);
        $('size').value = look.fit ? 'fit' : look.width && look.height ? 'both' : look.width ? 'width' : look.height ? 'height' : 'pixels';
        if (look.width) $('columns').value = look.width;
        if (look.height) $('lines').value = look.height;
        $('aspect').value = look.aspect || 2;
        $('invert').checked = !!look.invert;
        $('normalize').checked = !!look.normalize;
        $('dither').checked = !!look.dither;
        $('gamma').value = look.gamma || 1;
        $('ramp').value = look.ramp || TessarkLook.kStandardRamp;
        $('mode').value = look.color ? look.mode : '';
        $('colors').value = look.colors || '24bit';
        $('look').dispatchEvent(new Event('input', { bubbles: true }));
      })()`);
      return settled();
    };
    // Clicks a save button and returns the bytes of the file it saves.
    const saved = async (button) => {
      const begun = chromium.waitFor((m) => m.method === 'Browser.downloadWillBegin', 30000, 'a download');
      await evaluate(`document.getElementById('${button}').click()`);
      const { params } = await begun;
      const start = Date.now();
      while (!downloaded.get(params.guid)) {
        if (Date.now() - start > 30000) throw new Error('the download did not complete');
        await new Promise((r) => setTimeout(r, 20));
      }
      const bytes = fs.readFileSync(path.join(downloads, params.guid));
      fs.rmSync(path.join(downloads, params.guid));
      return { bytes, name: params.suggestedFilename };
    };

    await load();
    check('the page loads with nothing refused', () => assert.deepStrictEqual(problems, []));

    // The text and both saved files equal the tool's, byte for byte.
    const looks = [
      { width: 40 },
      { width: 30, height: 12, invert: true },
      { width: 36, normalize: true, dither: true },
      { height: 14, aspect: 1.5, gamma: 1.8, ramp: ' .:-=+*#%@' },
      { width: 40, color: true, mode: 'chars', colors: '24bit' },
      { width: 40, color: true, mode: 'cells', colors: '256' },
      { width: 40, color: true, mode: 'blocks', colors: '16', dither: true },
    ];
    const table = [
      ['pattern.png', looks],
      // Half-transparent pixels, one a character in 24-bit colour: the
      // browser hands over their own samples, composited as the tool does.
      ['alpha.png', looks.slice(0, 2).concat([looks[4], { color: true, mode: 'chars', colors: '24bit' }])],
      ['pattern.jpg', looks],
      ['pattern-420.jpg', [looks[0], looks[5]]],
      ['profiled.jpg', [looks[4], { color: true, mode: 'cells', colors: '24bit' }]],
      ['pattern.bmp', [looks[0], looks[4], looks[6]]],
      ['turned.jpg', [looks[0], looks[6]]],
      ['alpha.gif', looks.slice(0, 2).concat([looks[5]])],
      ['pattern.webp', [looks[0], looks[4]]],
      ['alpha.webp', [looks[1], looks[6]]],
    ];
    for (const [name, pictureLooks] of table) {
      for (const look of pictureLooks) {
        const label = commandLine(look, name);
        await setLook(look);
        const state = await setFile(name);
        let txt, html, command;
        try {
          assert.strictEqual(state, 'shown', await evaluate('document.getElementById("status").textContent'));
          txt = await saved('save-txt');
          html = await saved('save-html');
          command = await evaluate('document.getElementById("command").textContent');
        } catch (e) {
          check(label, () => { throw e; });
          continue;
        }
        check(label + ' (.txt)', () => {
          assert.strictEqual(txt.name, name.replace(/\.[^.]*$/, '.txt'));
          sameBytes(txt.bytes, toolBytes(file(name), look), 'the saved text');
          assert.ok(command.includes(label), `the page names ${JSON.stringify(command)}`);
        });
        check(label + ' --html (.html, what the page shows)', () => {
          sameBytes(html.bytes, toolBytes(file(name), { ...look, html: true }), 'the saved page');
        });
      }
    }

    // Copy puts the shown text on the clipboard.
    {
      await send('Browser.grantPermissions', { permissions: ['clipboardReadWrite', 'clipboardSanitizedWrite'] }).catch(() => {});
      await setLook({ width: 30 });
      await setFile('pattern.png');
      await send('Page.bringToFront', {});
      await evaluate('document.getElementById("copy").click()');
      await new Promise((r) => setTimeout(r, 300));
      const copied = await evaluate('navigator.clipboard.readText().catch((e) => "unreadable: " + e)');
      const expected = toolBytes(file('pattern.png'), { width: 30, lf: true }).toString('latin1');
      check('copy puts the picture\'s text on the clipboard', () => assert.strictEqual(copied, expected));
    }

    // A ramp the tool refuses is refused in its words.
    {
      const look = { width: 40, ramp: '#' };
      const tool2 = childProcess.spawnSync(tool, [...toolArguments(look), file('pattern.png')], { encoding: 'utf8' });
      const state = await setLook(look);
      const status = await evaluate('document.getElementById("status").textContent');
      check('a ramp of one character is refused as the tool refuses it', () => {
        assert.strictEqual(state, 'refused');
        assert.strictEqual(status, tool2.stderr.split('\n')[0]);
      });
    }

    // The profiled JPEG's profile does change its pixels where a browser
    // applies it: what the page asks the browser not to do.
    {
      await setFile('profiled.jpg');
      const differing = await evaluate(`(async () => {
        const file = document.getElementById('file').files[0];
        const pixels = async (options) => {
          const bitmap = await createImageBitmap(file, options);
          const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
          const context = canvas.getContext('2d');
          context.drawImage(bitmap, 0, 0);
          return context.getImageData(0, 0, bitmap.width, bitmap.height).data;
        };
        const own = await pixels({ colorSpaceConversion: 'none' });
        const converted = await pixels({});
        let differ = 0;
        for (let i = 0; i < own.length; ++i) if (i % 4 !== 3 && own[i] !== converted[i]) ++differ;
        return differ / (own.length * 3 / 4);
      })()`);
      check(`the profile changes ${(differing * 100).toFixed(0)} % of the JPEG's values where a browser applies it`, () => {
        assert.ok(differing > 0.5, String(differing));
      });
    }

    // A picture dropped on the page, and one pasted, are converted as one
    // chosen with the file input is.
    {
      await setLook({ width: 40 });
      const expected = toolBytes(file('pattern.webp'), { width: 40 });
      const box = await evaluate('(() => { const r = document.getElementById("drop").getBoundingClientRect(); return { x: r.x + 20, y: r.y + 20 }; })()');
      const data = { items: [], files: [file('pattern.webp')], dragOperationsMask: 1 };
      await evaluate('document.documentElement.dataset.state = "working"');
      for (const type of ['dragEnter', 'dragOver', 'drop']) {
        await send('Input.dispatchDragEvent', { type, x: box.x, y: box.y, data });
      }
      current = null;
      const dropped = await settled();
      const droppedText = dropped === 'shown' ? (await saved('save-txt')).bytes : Buffer.alloc(0);
      check('a picture dropped on the page gives the tool\'s bytes', () => {
        assert.strictEqual(dropped, 'shown');
        sameBytes(droppedText, expected, 'the dropped picture\'s text');
      });
      const base64 = fs.readFileSync(file('alpha.gif')).toString('base64');
      await evaluate(`(() => {
        document.documentElement.dataset.state = 'working';
        const bytes = Uint8Array.from(atob('${base64}'), (c) => c.charCodeAt(0));
        const transfer = new DataTransfer();
        transfer.items.add(new File([bytes], 'alpha.gif', { type: 'image/gif' }));
        document.dispatchEvent(new ClipboardEvent('paste', { clipboardData: transfer, bubbles: true }));
      })()`);
      const pasted = await settled();
      const pastedText = pasted === 'shown' ? (await saved('save-txt')).bytes : Buffer.alloc(0);
      check('a picture pasted into the page gives the tool\'s bytes', () => {
        assert.strictEqual(pasted, 'shown');
        sameBytes(pastedText, toolBytes(file('alpha.gif'), { width: 40 }), 'the pasted picture\'s text');
      });
    }

    // Every control has a name for a screen reader, and all of them are
    // reached with the Tab key.
    {
      const unnamed = await evaluate(`[...document.querySelectorAll('input, select, button')]
        .filter((e) => !(e.labels && e.labels.length) && !e.textContent.trim() && !e.getAttribute('aria-label'))
        .map((e) => e.id)`);
      const reached = new Set();
      await evaluate('document.activeElement && document.activeElement.blur()');
      for (let i = 0; i < 40; ++i) {
        await send('Input.dispatchKeyEvent', { type: 'keyDown', key: 'Tab', code: 'Tab', windowsVirtualKeyCode: 9 });
        await send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Tab', code: 'Tab', windowsVirtualKeyCode: 9 });
        reached.add(await evaluate('document.activeElement.id'));
      }
      const controls = await evaluate(`[...document.querySelectorAll('input, select, button')].filter((e) => !e.disabled).map((e) => e.id)`);
      check('every control is labelled and reached with Tab', () => {
        assert.deepStrictEqual(unnamed, []);
        assert.deepStrictEqual(controls.filter((id) => !reached.has(id)), []);
        assert.ok(reached.has('drop'), 'the picture cannot be reached to scroll it');
      });
    }

    // The screenshot's cells follow the picture: dark where it is dark,
    // red and blue where it is.
    for (const look of [{ width: 32, height: 16 }, { width: 32, height: 16, color: true, mode: 'cells', colors: '24bit' }]) {
      await setLook(look);
      await setFile('quarters.png');
      // The text's own box: the <pre> is as wide as its room.
      const rect = await evaluate('(() => { const range = document.createRange(); range.selectNodeContents(document.getElementById("picture")); const r = range.getBoundingClientRect(); return { x: r.x + scrollX, y: r.y + scrollY, width: r.width, height: r.height }; })()');
      const { data } = await send('Page.captureScreenshot', { format: 'png', clip: { ...rect, scale: 1 } });
      const shot = readPng(Buffer.from(data, 'base64'));
      const mean = (x0, y0) => {
        const sum = [0, 0, 0];
        let n = 0;
        for (let y = Math.floor(y0 * shot.height); y < Math.floor((y0 + 0.5) * shot.height); ++y) {
          for (let x = Math.floor(x0 * shot.width); x < Math.floor((x0 + 0.5) * shot.width); ++x) {
            for (let c = 0; c < 3; ++c) sum[c] += shot.rgba[(y * shot.width + x) * 4 + c];
            ++n;
          }
        }
        return sum.map((s) => s / n);
      };
      const brightness = (c) => (c[0] + c[1] + c[2]) / 3;
      const [black, white, red, blue] = [mean(0, 0), mean(0.5, 0), mean(0, 0.5), mean(0.5, 0.5)];
      check(`the screenshot of ${commandLine(look, 'quarters.png')} follows the picture`, () => {
        // Plain dark characters on white cover a small part of their cells.
        assert.ok(brightness(black) + (look.color ? 80 : 8) < brightness(white), `black ${black}, white ${white}`);
        if (look.color) {
          assert.ok(red[0] > red[1] + 80 && red[0] > red[2] + 80, `red ${red}`);
          assert.ok(blue[2] > blue[0] + 80 && blue[2] > blue[1] + 80, `blue ${blue}`);
        } else {
          assert.ok(brightness(red) < brightness(white) && brightness(blue) < brightness(white),
                    `red ${red}, blue ${blue}, white ${white}`);
        }
      });
    }

    // A small file whose header claims 100000 x 100000 pixels is refused in
    // the tool's words, before the browser decodes it.
    {
      // The page knows the file's name, not its folder: the tool is given
      // the name alone.
      const refused = childProcess.spawnSync(tool, ['-o', 'huge.txt', 'huge.png'], { encoding: 'utf8', cwd: dir });
      const state = await setFile('huge.png');
      const status = await evaluate('document.getElementById("status").textContent');
      check('a picture claiming 100000 x 100000 is refused as the tool refuses it', () => {
        assert.strictEqual(refused.status, 1);
        assert.strictEqual(state, 'refused');
        assert.strictEqual(status + '\n', refused.stderr);
      });
    }

    // A 4000 x 3000 photo, fitted to the page: no main-thread task as long
    // as 100 ms, from choosing it to its text.
    {
      await setLook({ fit: true });
      await evaluate('window.__longTasks.length = 0');
      const start = Date.now();
      const state = await setFile('big.jpg');
      const seconds = (Date.now() - start) / 1000;
      const tasks = await evaluate('window.__longTasks');
      // The observer does see a task that long: one of 150 ms, on purpose.
      await evaluate('setTimeout(() => { const start = performance.now(); while (performance.now() - start < 150); }, 0)');
      await new Promise((r) => setTimeout(r, 200));
      const seen = await evaluate('window.__longTasks.slice(' + tasks.length + ')');
      check(`a 4000 x 3000 photo converts (${seconds.toFixed(2)} s) with no main-thread task of 100 ms (longest ${Math.max(0, ...tasks).toFixed(0)} ms)`, () => {
        assert.strictEqual(state, 'shown');
        assert.ok(tasks.every((t) => t < 100), JSON.stringify(tasks));
        assert.ok(seen.some((t) => t >= 150), `the observer missed a task of 150 ms: ${JSON.stringify(seen)}`);
      });
    }

    // The same photo at a character a pixel: too much text to lay out, so
    // it is saved, not shown, and the page does not freeze.
    {
      await evaluate('window.__longTasks.length = 0');
      const state = await setLook({});
      const tasks = await evaluate('window.__longTasks');
      const status = await evaluate('document.getElementById("status").textContent');
      const txt = state === 'shown' ? (await saved('save-txt')).bytes : Buffer.alloc(0);
      check(`a 4000 x 3000 photo at a character a pixel is saved, not shown (longest task ${Math.max(0, ...tasks).toFixed(0)} ms)`, () => {
        assert.strictEqual(state, 'shown');
        assert.ok(status.includes('4000 x 3000 characters: too many to show here'), status);
        assert.ok(tasks.every((t) => t < 100), JSON.stringify(tasks));
        sameBytes(txt, toolBytes(file('big.jpg'), {}), 'the saved text');
      });
    }

    // Dark page colours: the page chooses --invert, and says so.
    {
      await send('Emulation.setEmulatedMedia', { features: [{ name: 'prefers-color-scheme', value: 'dark' }] });
      await load();
      await setFile('pattern.png');
      const command = await evaluate('document.getElementById("command").textContent');
      const background = await evaluate('getComputedStyle(document.body).backgroundColor');
      const txt = await saved('save-txt');
      const look = await evaluate('(() => ({ fit: true, width: ' +
        'Number(/--width (\\d+)/.exec(document.getElementById("command").textContent)[1]), height: ' +
        'Number(/--height (\\d+)/.exec(document.getElementById("command").textContent)[1]), invert: true }))()');
      check('in dark colours the page inverts and saves the tool\'s --invert bytes', () => {
        assert.strictEqual(background, 'rgb(22, 22, 22)');
        assert.ok(command.includes('--invert'), command);
        sameBytes(txt.bytes, toolBytes(file('pattern.png'), look), 'the saved text');
      });
      await send('Emulation.setEmulatedMedia', { features: [{ name: 'prefers-color-scheme', value: 'light' }] });
    }

    // At a phone's width: nothing wider than the screen, the picture
    // fitted to it.
    {
      await send('Emulation.setDeviceMetricsOverride', { width: 390, height: 844, deviceScaleFactor: 1, mobile: true });
      await load();
      await setFile('pattern.png');
      const layout = await evaluate(`(() => {
        const pre = document.getElementById('picture');
        const widest = Math.max(...[...document.querySelectorAll('input, select, button, fieldset, pre, p')]
          .map((e) => e.getBoundingClientRect().right));
        return { scroll: document.documentElement.scrollWidth, widest,
                 pre: pre.scrollWidth, room: document.getElementById('drop').clientWidth,
                 lines: pre.textContent.split('\\n').length - 1 };
      })()`);
      check(`at 390 px wide the page and its picture fit (${JSON.stringify(layout)})`, () => {
        assert.ok(layout.scroll <= 390 && layout.widest <= 390, 'wider than the screen');
        assert.ok(layout.pre <= layout.room, 'the picture is wider than its room');
        assert.ok(layout.lines > 5, 'no picture');
      });
      await send('Emulation.clearDeviceMetricsOverride', {});
    }

    check('no console error and no network request throughout', () => assert.deepStrictEqual(problems, []));
  } finally {
    await chromium.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed === 0 ? 0 : 1);
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});

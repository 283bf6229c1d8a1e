// The page's bench: a picture opened in the page in headless Chromium and
// converted by the page's worker, as the page converts it, to 120 columns
// and in half blocks at its own width; the best of five runs of each, in
// seconds, from the message that asks for the text to the one that brings
// it (reading the decoded rows from the browser included).
//   node page_bench.js BUILD/tessark.html PICTURE
'use strict';
const path = require('path');
const { Chromium } = require('./chromium.js');

async function main() {
  const [page, picture] = process.argv.slice(2).map((p) => p && path.resolve(p));
  if (!page || !picture) {
    console.error('usage: node page_bench.js tessark.html PICTURE');
    process.exit(2);
  }
  const chromium = await Chromium.start();
  try {
    const { sessionId } = await chromium.newPage();
    const send = (method, params) => chromium.send(method, params, sessionId);
    const evaluate = async (expression) => {
      const { result, exceptionDetails } = await send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
      if (exceptionDetails) throw new Error(JSON.stringify(exceptionDetails));
      return result.value;
    };
    await send('Page.enable');
    const loaded = chromium.waitFor((m) => m.method === 'Page.loadEventFired', 30000, 'the page');
    await send('Page.navigate', { url: 'file://' + page });
    await loaded;
    const { root } = await send('DOM.getDocument', {});
    const { nodeId } = await send('DOM.querySelector', { nodeId: root.nodeId, selector: '#file' });
    await send('DOM.setFileInputFiles', { nodeId, files: [picture] });
    const result = await evaluate(`(async () => {
      const worker = new Worker(URL.createObjectURL(new Blob(
        [document.getElementById('worker-source').textContent], { type: 'text/javascript' })));
      const reply = (type) => new Promise((resolve, reject) => {
        const listener = (event) => {
          if (event.data.type === 'refused') reject(new Error(event.data.message));
          if (event.data.type !== type) return;
          worker.removeEventListener('message', listener);
          resolve(event.data);
        };
        worker.addEventListener('message', listener);
      });
      const file = document.getElementById('file').files[0];
      worker.postMessage({ type: 'open', file, name: file.name });
      const opened = await reply('opened');
      const looks = {
        '120 columns': { width: 120 },
        'half blocks at its own width': { color: true, mode: 'blocks', colors: '24bit' },
      };
      const best = {};
      const reading = {};
      let id = 0;
      for (const [name, look] of Object.entries(looks)) {
        best[name] = Infinity;
        for (let run = 0; run < 6; ++run) {
          const start = performance.now();
          worker.postMessage({ type: 'convert', id: ++id, look });
          const done = await reply('converted');
          if (done.cause) throw new Error(done.cause);
          // The first run also starts the module.
          const seconds = (performance.now() - start) / 1000;
          if (run > 0 && seconds < best[name]) {
            best[name] = seconds;
            reading[name] = done.readSeconds;
          }
        }
      }
      worker.terminate();
      return { width: opened.width, height: opened.height, best, reading };
    })()`);
    console.log(`the page in headless Chromium, ${result.width} x ${result.height}:`);
    for (const [name, seconds] of Object.entries(result.best)) {
      console.log(`  ${name}: ${seconds.toFixed(3)} s (reading the decoded rows: ${result.reading[name].toFixed(3)} s)`);
    }
  } finally {
    await chromium.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});

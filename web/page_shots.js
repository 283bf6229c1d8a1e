// Screenshots of the page in use, for the README: a photograph converted
// in half blocks, in light and in dark page colours.
//   node page_shots.js BUILD/tessark.html PICTURE OUT_DIR [WIDTH HEIGHT]
'use strict';
const fs = require('fs');
const path = require('path');
const { Chromium } = require('./chromium.js');

async function main() {
  const [page, picture, out, width = '1000', height = '900'] = process.argv.slice(2);
  if (!page || !picture || !out) {
    console.error('usage: node page_shots.js tessark.html PICTURE OUT_DIR [WIDTH HEIGHT]');
    process.exit(2);
  }
  const chromium = await Chromium.start({ width: Number(width), height: Number(height) });
  try {
    const { sessionId } = await chromium.newPage();
    const send = (method, params) => chromium.send(method, params, sessionId);
    const evaluate = async (expression) =>
      (await send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true })).result.value;
    await send('Page.enable');
    await send('Emulation.setDeviceMetricsOverride',
               { width: Number(width), height: Number(height), deviceScaleFactor: 1, mobile: false });
    for (const scheme of ['light', 'dark']) {
      await send('Emulation.setEmulatedMedia', { features: [{ name: 'prefers-color-scheme', value: scheme }] });
      const loaded = chromium.waitFor((m) => m.method === 'Page.loadEventFired', 30000, 'the page');
      await send('Page.navigate', { url: 'file://' + path.resolve(page) });
      await loaded;
      await evaluate(`(() => { document.getElementById('mode').value = 'blocks';
                               document.getElementById('colors').value = '256';
                               document.getElementById('dither').checked = true; })()`);
      const { root } = await send('DOM.getDocument', {});
      const { nodeId } = await send('DOM.querySelector', { nodeId: root.nodeId, selector: '#file' });
      await send('DOM.setFileInputFiles', { nodeId, files: [path.resolve(picture)] });
      for (let i = 0; i < 400 && (await evaluate('document.documentElement.dataset.state')) !== 'shown'; ++i) {
        await new Promise((r) => setTimeout(r, 50));
      }
      const { data } = await send('Page.captureScreenshot', { format: 'png' });
      const file = path.join(out, `web-page-${scheme}.png`);
      fs.writeFileSync(file, Buffer.from(data, 'base64'));
      console.log(file);
    }
  } finally {
    await chromium.close();
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});

// Debian's headless Chromium, driven over its DevTools protocol through a
// pair of pipes (--remote-debugging-pipe): no port is opened and nothing
// but node is needed. For the page's browser test and its bench.
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

class Chromium {
  // Starts the browser with a fresh profile, a window `width` x `height`.
  static async start({ width = 1200, height = 900 } = {}) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tessark-chromium-'));
    const args = [
      '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-default-apps', '--disable-extensions', '--mute-audio',
      '--user-data-dir=' + profile, '--remote-debugging-pipe',
      `--window-size=${width},${height}`, 'about:blank',
    ];
    // The sandbox refuses to run as root.
    if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
    const browser = childProcess.spawn('chromium', args,
                                       { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    const chromium = new Chromium(browser, profile);
    await new Promise((resolve, reject) => {
      browser.once('spawn', resolve);
      browser.once('error', reject);
    });
    return chromium;
  }

  constructor(browser, profile) {
    this.browser = browser;
    this.profile = profile;
    this.nextId = 1;
    this.calls = new Map();
    this.listeners = [];
    this.stderr = '';
    browser.stderr.on('data', (d) => { this.stderr = (this.stderr + d).slice(-20000); });
    let pending = '';
    browser.stdio[4].on('data', (data) => {
      pending += data.toString('utf8');
      let end;
      while ((end = pending.indexOf('\0')) >= 0) {
        const message = JSON.parse(pending.slice(0, end));
        pending = pending.slice(end + 1);
        this.receive(message);
      }
    });
    this.exited = new Promise((resolve) => browser.once('exit', resolve));
    this.exited.then(() => {
      for (const { reject } of this.calls.values()) reject(new Error('chromium exited: ' + this.stderr));
      this.calls.clear();
    });
  }

  receive(message) {
    if (message.id !== undefined) {
      const call = this.calls.get(message.id);
      if (!call) return;
      this.calls.delete(message.id);
      if (message.error) call.reject(new Error(call.method + ': ' + message.error.message));
      else call.resolve(message.result);
      return;
    }
    for (const listener of this.listeners) listener(message);
  }

  // Calls a method of the protocol, of the browser or of a page's session.
  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.calls.set(id, { resolve, reject, method });
      this.browser.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  // Calls `listener(message)` for every event.
  on(listener) { this.listeners.push(listener); }

  // The first event that `test(message)` accepts, within `ms`.
  waitFor(test, ms, what) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('timed out waiting for ' + what)), ms);
      const listener = (message) => {
        if (!test(message)) return;
        clearTimeout(timer);
        this.listeners.splice(this.listeners.indexOf(listener), 1);
        resolve(message);
      };
      this.listeners.push(listener);
    });
  }

  // A new tab, attached: { targetId, sessionId }.
  async newPage() {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    return { targetId, sessionId };
  }

  async close() {
    try {
      await Promise.race([this.send('Browser.close'), new Promise((r) => setTimeout(r, 3000))]);
    } catch (e) {
      // Already gone.
    }
    const timer = setTimeout(() => this.browser.kill('SIGKILL'), 5000);
    await this.exited;
    clearTimeout(timer);
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

module.exports = { Chromium };

// A web caller's browser for the end-to-end tests: headless Chromium with page.html open,
// driven over Chromium's DevTools protocol on a pipe (--remote-debugging-pipe: JSON messages
// ended by a NUL byte, the browser reading on its descriptor 3 and writing on 4), with no
// library between.
//
//   node browser.js URL        (CHROMIUM names the browser; chromium on PATH otherwise)
//
// Commands come on standard input, one a line, and each is answered on standard output:
//   rows        the terminal's 25 rows, one a line, then a line "."
//   key NAME    the key pressed and let go as a person's keyboard does it (Enter, Backspace,
//               ArrowUp, ArrowDown, ArrowLeft, ArrowRight, Home, End, PageUp, PageDown,
//               Delete, Insert, F1, F5, a character, Alt+ a letter); answers "ok"
//   type TEXT   each character of TEXT as a key of its own; answers "ok"
//   sent        the bytes of each key the terminal sent since the last "sent", in hex, one
//               key after the other, separated by spaces ("-" for none)
//   timing      "opened MS painted MS closed 0|1": when the WebSocket opened and the title
//               page was painted, in ms from the page's start ("-" for not yet)
//   quit        the browser is closed
// A command that fails answers "error " and what went wrong.
'use strict';
const { spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const readline = require('readline');

const url = process.argv[2];
if (!url) {
  process.stderr.write('usage: node browser.js URL\n');
  process.exit(2);
}

// Chromium refuses to start as root with its sandbox; a caller's browser is no root's.
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'zq-browser-'));
const flags = ['--headless', '--disable-gpu', '--disable-quic', '--disable-dev-shm-usage',
  '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--disable-extensions', '--mute-audio',
  `--user-data-dir=${profile}`, '--window-size=1000,700', '--remote-debugging-pipe'];
if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
const chromium = spawn(process.env.CHROMIUM || 'chromium', [...flags, 'about:blank'],
  { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
let chromiumErrors = '';
chromium.stderr.on('data', (d) => { chromiumErrors = (chromiumErrors + d).slice(-2000); });
chromium.on('exit', (code, signal) => {
  if (!quitting) process.stderr.write(`chromium ended (${code ?? signal}): ${chromiumErrors}\n`);
  cleanUp();
  process.exit(quitting ? 0 : 1);
});
let quitting = false;
function cleanUp() { fs.rmSync(profile, { recursive: true, force: true }); }

// The protocol: a call is answered by the message with its id.
const toBrowser = chromium.stdio[3], fromBrowser = chromium.stdio[4];
toBrowser.on('error', () => {});  // the browser gone: its exit says so
let nextId = 1, pending = new Map(), incoming = Buffer.alloc(0);
fromBrowser.on('data', (chunk) => {
  incoming = Buffer.concat([incoming, chunk]);
  for (let end; (end = incoming.indexOf(0)) >= 0;) {
    const message = JSON.parse(incoming.subarray(0, end).toString('utf8'));
    incoming = incoming.subarray(end + 1);
    const waiter = message.id && pending.get(message.id);
    if (!waiter) continue;
    pending.delete(message.id);
    if (message.error) waiter.reject(new Error(`${waiter.method}: ${message.error.message}`));
    else waiter.resolve(message.result);
  }
});
function call(method, params = {}, sessionId) {
  const id = nextId++;
  toBrowser.write(JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) }) + '\0');
  return new Promise((resolve, reject) => pending.set(id, { resolve, reject, method }));
}

let session;
const page = (method, params) => call(method, params, session);
async function evaluate(expression) {
  const { result, exceptionDetails } = await page('Runtime.evaluate',
    { expression, returnByValue: true, awaitPromise: true });
  if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
  return result.value;
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function open() {
  const { targetInfos } = await call('Target.getTargets');
  const tab = targetInfos.find((t) => t.type === 'page');
  ({ sessionId: session } = await call('Target.attachToTarget', { targetId: tab.targetId, flatten: true }));
  // Keys reach the focused terminal though no window of the headless browser has the focus.
  await page('Emulation.setFocusEmulationEnabled', { enabled: true });
  await page('Page.navigate', { url });
  for (const until = Date.now() + 20000; ;) {
    if (await evaluate('typeof window.caller === "object"').catch(() => false)) return;
    if (Date.now() > until) throw new Error(`${url} did not load`);
    await sleep(50);
  }
}

// The keys as a PC keyboard's events give them: the key's name and code and its Windows key
// code, which xterm.js reads for the keys without a character.
const keys = {
  Enter: { keyCode: 13, text: '\r' }, Backspace: { keyCode: 8 }, Tab: { keyCode: 9, text: '\t' },
  ArrowUp: { keyCode: 38 }, ArrowDown: { keyCode: 40 }, ArrowLeft: { keyCode: 37 },
  ArrowRight: { keyCode: 39 }, Home: { keyCode: 36 }, End: { keyCode: 35 },
  PageUp: { keyCode: 33 }, PageDown: { keyCode: 34 }, Delete: { keyCode: 46 },
  Insert: { keyCode: 45 }, F1: { keyCode: 112 }, F5: { keyCode: 116 },
};
function keyOf(name) {
  // Alt held: xterm.js sends ESC and the key's character, from the key event alone.
  if (name.startsWith('Alt+')) return { ...keyOf(name.slice(4)), text: undefined, modifiers: 1 };
  if (keys[name]) return { key: name, code: name, ...keys[name] };
  if ([...name].length !== 1) throw new Error(`no key ${name}`);
  const upper = name.toUpperCase();
  const code = /[0-9]/.test(name) ? `Digit${name}` : /[A-Z]/.test(upper) ? `Key${upper}` : '';
  return { key: name, code, keyCode: /[0-9A-Z]/.test(upper) ? upper.charCodeAt(0) : 0, text: name };
}
async function press(name) {
  const k = keyOf(name);
  const event = { key: k.key, code: k.code, windowsVirtualKeyCode: k.keyCode,
    nativeVirtualKeyCode: k.keyCode, modifiers: k.modifiers || 0 };
  await page('Input.dispatchKeyEvent', k.text
    ? { type: 'keyDown', ...event, text: k.text, unmodifiedText: k.text }
    : { type: 'rawKeyDown', ...event });
  await page('Input.dispatchKeyEvent', { type: 'keyUp', ...event });
}

let sentSoFar = 0;
const commands = {
  async rows() { return [...await evaluate('window.caller.rows()'), '.']; },
  async key(name) { await press(name); return ['ok']; },
  async type(text) { for (const c of text) await press(c); return ['ok']; },
  async sent() {
    const all = await evaluate('window.caller.sent');
    const fresh = all.slice(sentSoFar);
    sentSoFar = all.length;
    const hex = fresh.map((k) => k.map((b) => b.toString(16).padStart(2, '0')).join(''));
    return [hex.length ? hex.join(' ') : '-'];
  },
  async timing() {
    const t = await evaluate('({ o: window.caller.opened, p: window.caller.titlePainted, c: window.caller.closed })');
    const ms = (v) => (v === null ? '-' : v.toFixed(1));
    return [`opened ${ms(t.o)} painted ${ms(t.p)} closed ${t.c ? 1 : 0}`];
  },
  async quit() {
    quitting = true;
    await call('Browser.close').catch(() => {});
    return ['ok'];
  },
};

(async () => {
  try {
    await open();
    process.stdout.write('ready\n');
  } catch (e) {
    process.stdout.write(`error ${e.message}\n`);
    quitting = true;
    chromium.kill();
    return;
  }
  // One command at a time, in order.
  let queue = Promise.resolve();
  readline.createInterface({ input: process.stdin }).on('line', (line) => {
    queue = queue.then(async () => {
      const [name, ...rest] = line.split(' ');
      const argument = rest.join(' ');
      let answer;
      try {
        if (!commands[name]) throw new Error(`no command ${name}`);
        answer = await commands[name](argument);
      } catch (e) {
        answer = [`error ${e.message.replace(/\n/g, ' ')}`];
      }
      process.stdout.write(answer.join('\n') + '\n');
    });
  }).on('close', () => { queue.then(() => commands.quit()); });
})();

// The page's worker: reads the picture's size from its header, has the
// browser decode it, and converts it with the module (tessark.js, before
// this in the worker's script), so that the page itself never waits.
//   in:  { type: 'open', file, name }
//        { type: 'convert', id, look }
//   out: { type: 'opened', width, height } | { type: 'refused', message }
//        { type: 'progress', id, done, total }
//        { type: 'converted', id, blob, inner, lines, columns, readSeconds, cause }
'use strict';

// The tool's --max-pixels default: compressed pictures that claim more are
// refused before anything is decoded.
const kMaxPixels = 2 ** 27;
const kMaxSide = 2 ** 31 - 1;
const modulePromise = TessarkModule();
let picture = null;  // { context, width, height, name }: the decoded picture on a canvas

function be16(b, i) { return (b[i] << 8) | b[i + 1]; }
function be32(b, i) { return ((b[i] << 24) >>> 0) + (b[i + 1] << 16) + (b[i + 2] << 8) + b[i + 3]; }
function le16(b, i) { return b[i] | (b[i + 1] << 8); }
function le24(b, i) { return b[i] | (b[i + 1] << 8) | (b[i + 2] << 16); }

// The format and size that a file's first bytes declare, as the tool reads
// them before it allocates anything; null where they declare none that it
// checks (another format, or a JPEG frame header past these bytes).
function declaredSize(b) {
  const ascii = (i, s) => String.fromCharCode(...b.subarray(i, i + s.length)) === s;
  if (b.length >= 24 && b[0] === 0x89 && ascii(1, 'PNG')) {
    return { format: 'PNG', width: be32(b, 16), height: be32(b, 20) };
  }
  if (b.length >= 10 && ascii(0, 'GIF8')) {
    return { format: 'GIF', width: le16(b, 6), height: le16(b, 8) };
  }
  if (b.length >= 30 && ascii(0, 'RIFF') && ascii(8, 'WEBP')) {
    if (ascii(12, 'VP8X')) return { format: 'WebP', width: le24(b, 24) + 1, height: le24(b, 27) + 1 };
    if (ascii(12, 'VP8L') && b[20] === 0x2f) {
      const bits = b[21] | (b[22] << 8) | (b[23] << 16) | (b[24] << 24);
      return { format: 'WebP', width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1 };
    }
    if (ascii(12, 'VP8 ')) return { format: 'WebP', width: le16(b, 26) & 0x3fff, height: le16(b, 28) & 0x3fff };
    return null;
  }
  if (b.length >= 4 && b[0] === 0xff && b[1] === 0xd8) {
    let i = 2;
    while (i + 9 < b.length) {
      if (b[i] !== 0xff) return null;
      const marker = b[i + 1];
      if (marker === 0xff) { ++i; continue; }
      const frame = marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc;
      if (frame) return { format: 'JPEG', width: be16(b, i + 7), height: be16(b, i + 5) };
      if (marker === 0x01 || (marker >= 0xd0 && marker <= 0xd9)) { i += 2; continue; }
      i += 2 + be16(b, i + 2);
    }
  }
  return null;
}

// The tool's refusal of a declared size, or null (input/codec_support.cpp).
function sizeRefusal(size) {
  if (size.width === 0 || size.height === 0) return size.format + ' picture has no pixels';
  if (size.width > kMaxSide || size.height > kMaxSide || size.width * size.height > kMaxPixels) {
    return 'picture too large: ' + size.width + ' x ' + size.height + ' (see --max-pixels)';
  }
  return null;
}

async function open(file, name) {
  picture = null;
  const head = new Uint8Array(await file.slice(0, 1 << 18).arrayBuffer());
  const size = declaredSize(head);
  const refusal = size && sizeRefusal(size);
  if (refusal) {
    postMessage({ type: 'refused', message: 'tessark: ' + name + ': ' + refusal });
    return;
  }
  let bitmap;
  try {
    // The file's own pixels, turned upright as its EXIF orientation says,
    // as the tool reads them: no colour profile applied, alpha kept apart.
    bitmap = await createImageBitmap(file, {
      imageOrientation: 'from-image',
      colorSpaceConversion: 'none',
      premultiplyAlpha: 'none',
    });
  } catch (e) {
    postMessage({ type: 'refused', message: 'tessark: ' + name + ': not a picture this browser can decode' });
    return;
  }
  // Once on a canvas, each conversion copies its rows straight out of it.
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext('2d', { willReadFrequently: true });
  context.globalCompositeOperation = 'copy';
  context.drawImage(bitmap, 0, 0);
  bitmap.close();
  picture = { context, width: canvas.width, height: canvas.height, name };
  postMessage({ type: 'opened', width: canvas.width, height: canvas.height });
}

// RGBA bytes of pixels x .. x + count - 1 of rows y .. y + rows - 1 of
// the decoded picture.
function readRgba(y, x, count, rows) {
  return picture.context.getImageData(x, y, count, rows).data;
}

async function convert(id, look) {
  const module = await modulePromise;
  if (!picture) return;
  const pieces = [];
  let reading = 0;  // ms spent copying rows out of the decoded picture
  const timedRead = (y, x, count, rows) => {
    const start = performance.now();
    const rgba = readRgba(y, x, count, rows);
    reading += performance.now() - start;
    return rgba;
  };
  const cause = module.convert(
    { width: picture.width, height: picture.height, readRgba: timedRead },
    look,
    (bytes) => pieces.push(bytes),
    (done, total) => postMessage({ type: 'progress', id, done, total }));
  const blob = new Blob(pieces, { type: look.html ? 'text/html' : 'text/plain' });
  let inner = null;
  if (look.html && !cause) {
    // The rows of the tool's page, between its <pre> and </pre>: what the
    // page shows.
    const page = new TextDecoder().decode(await blob.arrayBuffer());
    const start = page.indexOf('<pre>') + 5;
    inner = page.slice(start, page.lastIndexOf('</pre>')).replace(/^\r?\n/, '');
  }
  // The text's size in characters: its lines, and the characters of its
  // first line without the page's markup (an escaped character is one).
  let lines = 0, columns = 0;
  if (inner) {
    for (let i = inner.indexOf('\n'); i >= 0; i = inner.indexOf('\n', i + 1)) ++lines;
    const first = inner.slice(0, inner.search(/\r?\n/));
    columns = first.replace(/<[^>]*>/g, '').replace(/&[#a-z0-9]+;/g, '&').length;
  }
  // As the tool words it: an option it refuses names the option, any
  // other failure the file.
  const failure = cause && (cause.startsWith('--') ? 'tessark: ' + cause
                                                   : 'tessark: ' + picture.name + ': ' + cause);
  postMessage({ type: 'converted', id, blob, inner, lines, columns, readSeconds: reading / 1000,
                cause: failure });
}

// One message at a time, in order: a conversion waits for the picture
// opened before it.
let queue = Promise.resolve();
onmessage = (event) => {
  const message = event.data;
  queue = queue.then(() => (message.type === 'open' ? open(message.file, message.name)
                                                    : convert(message.id, message.look)))
               .catch((e) => postMessage({ type: 'refused', message: 'tessark: ' + String(e) }));
};

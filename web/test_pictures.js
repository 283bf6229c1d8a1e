// Pictures for the page's tests, made here rather than stored: RGBA pixels
// of a few patterns, and an 8-bit RGBA PNG file of them (which the tool
// reads with its own PNG decoder, the page's test with the browser's).
'use strict';
const zlib = require('zlib');

// A picture of width x height whose colour and brightness change across it
// and down it, so that any change of size, tone or colour shows; with
// `alpha`, a band of fully transparent pixels at the left and a band of
// half-transparent ones at the top.
function pattern(width, height, alpha) {
  const rgba = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const i = (y * width + x) * 4;
      const u = width > 1 ? x / (width - 1) : 0;
      const v = height > 1 ? y / (height - 1) : 0;
      const ring = ((x - width / 2) ** 2 + (y - height / 2) ** 2) < (Math.min(width, height) / 3) ** 2;
      rgba[i] = Math.round(255 * u);
      rgba[i + 1] = Math.round(255 * v);
      rgba[i + 2] = ring ? 230 : Math.round(128 * (1 - u) + 60 * Math.sin(x / 3 + y / 5) + 60);
      rgba[i + 3] = 255;
      if (alpha && x < width / 6) rgba[i + 3] = 0;
      else if (alpha && y < height / 5) rgba[i + 3] = (x * 37 + y * 11) % 256;
    }
  }
  return { width, height, rgba };
}

const crcTable = (() => {
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    table[n] = c >>> 0;
  }
  return table;
})();

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'latin1');
  Buffer.from(data).copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

// The picture as an 8-bit RGBA PNG file (colour type 6, no filter).
function png(picture) {
  const { width, height, rgba } = picture;
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 6, 0, 0, 0], 8);
  const raw = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; ++y) {
    Buffer.from(rgba.buffer, rgba.byteOffset + y * width * 4, width * 4).copy(raw, y * (width * 4 + 1) + 1);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(raw)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// A PNG whose header claims width x height but which holds one row of
// pixels only: a file of a few bytes that the tool refuses by its size.
function claimingPng(width, height) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 6, 0, 0, 0], 8);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', zlib.deflateSync(Buffer.alloc(1 + width * 4))),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// The pixels of an 8-bit PNG of colour type 2 or 6, not interlaced (what
// Chromium's screenshots are), as RGBA.
function readPng(file) {
  let at = 8;
  let width = 0, height = 0, channels = 0;
  const data = [];
  while (at < file.length) {
    const length = file.readUInt32BE(at);
    const type = file.toString('latin1', at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 6) || body[12] !== 0) {
        throw new Error('readPng reads 8-bit RGB and RGBA PNGs, not interlaced');
      }
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? rows[y * stride + i - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? rows[(y - 1) * stride + i - channels] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rows[y * stride + i] = v & 0xff;
    }
  }
  const rgba = new Uint8Array(width * height * 4);
  for (let i = 0, j = 0; i < width * height; ++i, j += channels) {
    rgba.set([rows[j], rows[j + 1], rows[j + 2], channels === 4 ? rows[j + 3] : 255], i * 4);
  }
  return { width, height, rgba };
}

// The picture, opaque, as a 24-bit Windows BMP file (bottom row first).
function bmp(picture) {
  const { width, height, rgba } = picture;
  const stride = (width * 3 + 3) & ~3;
  const file = Buffer.alloc(54 + stride * height);
  file.write('BM', 0, 'latin1');
  file.writeUInt32LE(file.length, 2);
  file.writeUInt32LE(54, 10);
  file.writeUInt32LE(40, 14);
  file.writeInt32LE(width, 18);
  file.writeInt32LE(height, 22);
  file.writeUInt16LE(1, 26);
  file.writeUInt16LE(24, 28);
  for (let y = 0; y < height; ++y) {
    const row = 54 + (height - 1 - y) * stride;
    for (let x = 0; x < width; ++x) {
      const i = (y * width + x) * 4;
      file.set([rgba[i + 2], rgba[i + 1], rgba[i]], row + x * 3);
    }
  }
  return file;
}

// An ICC profile (version 2, RGB to XYZ by a matrix and gamma curves) of
// wide primaries, Adobe RGB's: a browser that applies it changes most of
// a picture's values.
function wideProfile() {
  const s15 = (v) => Math.round(v * 65536);
  const xyz = (x, y, z) => {
    const b = Buffer.alloc(20);
    b.write('XYZ ', 0, 'latin1');
    b.writeInt32BE(s15(x), 8);
    b.writeInt32BE(s15(y), 12);
    b.writeInt32BE(s15(z), 16);
    return b;
  };
  const curve = () => {
    const b = Buffer.alloc(14);
    b.write('curv', 0, 'latin1');
    b.writeUInt32BE(1, 8);
    b.writeUInt16BE(Math.round(2.2 * 256), 12);
    return b;
  };
  const text = (t) => {
    const b = Buffer.alloc(12 + t.length + 1);
    b.write('desc', 0, 'latin1');
    b.writeUInt32BE(t.length + 1, 8);
    b.write(t, 12, 'latin1');
    return Buffer.concat([b, Buffer.alloc(79)]);  // no Unicode or Script descriptions
  };
  const copyright = (t) => Buffer.concat([Buffer.from('text\0\0\0\0', 'latin1'), Buffer.from(t + '\0', 'latin1')]);
  const tags = [
    ['desc', text('wide test primaries')],
    ['cprt', copyright('no copyright')],
    ['wtpt', xyz(0.9642, 1.0, 0.8249)],
    ['rXYZ', xyz(0.6097, 0.3111, 0.0195)],
    ['gXYZ', xyz(0.2053, 0.6257, 0.0609)],
    ['bXYZ', xyz(0.1492, 0.0632, 0.7446)],
    ['rTRC', curve()],
    ['gTRC', curve()],
    ['bTRC', curve()],
  ];
  const pad = (b) => Buffer.concat([b, Buffer.alloc((4 - (b.length % 4)) % 4)]);
  let offset = 128 + 4 + tags.length * 12;
  const table = Buffer.alloc(4 + tags.length * 12);
  table.writeUInt32BE(tags.length, 0);
  const bodies = [];
  tags.forEach(([sig, body], i) => {
    table.write(sig, 4 + i * 12, 'latin1');
    table.writeUInt32BE(offset, 8 + i * 12);
    table.writeUInt32BE(body.length, 12 + i * 12);
    bodies.push(pad(body));
    offset += pad(body).length;
  });
  const header = Buffer.alloc(128);
  header.writeUInt32BE(offset, 0);
  header.writeUInt32BE(0x02100000, 8);
  header.write('mntrRGB XYZ ', 12, 'latin1');
  header.write('acsp', 36, 'latin1');
  header.writeInt32BE(s15(0.9642), 68);
  header.writeInt32BE(s15(1.0), 72);
  header.writeInt32BE(s15(0.8249), 76);
  return Buffer.concat([header, table, ...bodies]);
}

// Four quarters: black, white (top); red, blue (bottom).
function quarters(width, height) {
  const rgba = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const top = y < height / 2, left = x < width / 2;
      const c = top ? (left ? [0, 0, 0] : [255, 255, 255]) : (left ? [220, 20, 20] : [20, 20, 220]);
      rgba.set([...c, 255], (y * width + x) * 4);
    }
  }
  return { width, height, rgba };
}

module.exports = { pattern, quarters, png, bmp, wideProfile, claimingPng, readPng };

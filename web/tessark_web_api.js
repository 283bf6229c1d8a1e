// The conversion as the page's script calls it (appended to the module by
// the build): Module.convert(picture, look, onText, onProgress).
//   picture: { width, height, readRgba(y, x, count, rows) }, the last giving
//            the RGBA bytes of pixels x .. x + count - 1 of rows
//            y .. y + rows - 1 (count * rows * 4 bytes, row after row);
//   look:    the tool's options, as web/look.js describes them;
//   onText(bytes): each piece of the text, in order (a Uint8Array of its own);
//   onProgress(done, total): lines written so far.
// Returns null when all the text is out, else the cause in the tool's words.
Module['convert'] = function (picture, look, onText, onProgress) {
  Module['readRgba'] = function (y, x, count, rows, out) {
    HEAPU8.set(picture.readRgba(y, x, count, rows), out);
  };
  Module['putText'] = function (data, size) {
    onText(HEAPU8.slice(data, data + size));
  };
  Module['progress'] = onProgress || function () {};
  const modes = { chars: 0, cells: 1, blocks: 2 };
  const depths = { '16': 16, '256': 256, '24bit': 24 };
  const cause = ccall(
    'tessark_convert', 'number',
    ['number', 'number', 'number', 'number', 'number', 'number', 'number', 'string', 'number',
     'number', 'number', 'number', 'number', 'number', 'number', 'number', 'string'],
    [picture.width, picture.height, look.width || 0, look.height || 0, look.fit ? 1 : 0,
     look.aspect || 2, look.invert ? 1 : 0, look.ramp || '#M@HX$%+/;:=-,. ',
     look.normalize ? 1 : 0, look.gamma || 1, look.dither ? 1 : 0, look.color ? 1 : 0,
     modes[look.mode || 'chars'], depths[look.colors || '24bit'], look.html ? 1 : 0,
     look.lf ? 1 : 0, look.title || '']);
  return cause ? UTF8ToString(cause) : null;
};

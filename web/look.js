// A look of the page: the tool's options that make sense on a page, as an
// object, and the command line that gives the same bytes.
//   width, height: -w, -H (unset: not given); fit: --fit; aspect: -a;
//   invert: -i; ramp: -r; normalize, gamma: --normalize, --gamma;
//   dither: --dither; color: --color, with mode ('chars', 'cells',
//   'blocks': --color-mode) and colors ('16', '256', '24bit': --colors);
//   html: --html; lf: --lf; title: the file's name.
(function (exports) {
  const kStandardRamp = '#M@HX$%+/;:=-,. ';
  exports.kStandardRamp = kStandardRamp;

  // The arguments of `tessark` (before the file) for `look`, each option
  // named only where it is not the default, and only where the tool takes
  // it: --aspect only where it finds a side, --color-mode and --colors
  // only with --color.
  exports.toolArguments = function (look) {
    const args = [];
    if (look.width) args.push('--width', String(look.width));
    if (look.height) args.push('--height', String(look.height));
    if (look.fit) args.push('--fit');
    // The browser hands over the whole decoded picture: the tool's bytes
    // are those of its full decode, which it may otherwise skip for a JPEG
    // scaled far down.
    if (look.width || look.height || look.fit) args.push('--exact-scale');
    const aspect = look.aspect || 2;
    if (aspect !== 2 && (look.fit || !look.width !== !look.height)) {
      args.push('--aspect', String(aspect));
    }
    if (look.invert) args.push('--invert');
    if (look.ramp && look.ramp !== kStandardRamp) args.push('--ramp', look.ramp);
    if (look.normalize) args.push('--normalize');
    if (look.gamma && look.gamma !== 1) args.push('--gamma', String(look.gamma));
    if (look.dither) args.push('--dither');
    if (look.color) {
      args.push('--color');
      args.push('--color-mode=' + (look.mode || 'chars'));
      args.push('--colors=' + (look.colors || '24bit'));
    }
    if (look.html) args.push('--html');
    if (look.lf) args.push('--lf');
    return args;
  };

  // The command line as a person types it, each argument quoted where a
  // shell would otherwise split or expand it.
  exports.commandLine = function (look, file) {
    const quote = (a) => (/^[\w.,=+\/:@%-]+$/.test(a) ? a : "'" + a.replace(/'/g, "'\\''") + "'");
    return ['tessark'].concat(exports.toolArguments(look), [file]).map(quote).join(' ');
  };
})(typeof module === 'object' ? module.exports : (self.TessarkLook = {}));

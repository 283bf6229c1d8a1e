// The page: picks a picture, turns the form into the tool's options, and
// shows what the worker converts. The work is the worker's; this side only
// posts messages and puts the rows the worker made into the page.
'use strict';
(function () {
  const $ = (id) => document.getElementById(id);
  const form = $('look');
  const pre = $('picture');
  const output = $('drop');
  const status = $('status');
  const progress = $('progress');
  // The most of the tool's page that is shown here.
  const kMostShownBytes = 4 << 20;
  const worker = new Worker(URL.createObjectURL(
    new Blob([$('worker-source').textContent], { type: 'text/javascript' })));

  // Dark pages get light text on dark, as --invert gives, until the
  // reader chooses; what is saved names --invert when it is on.
  const dark = matchMedia('(prefers-color-scheme: dark)');
  let invertChosen = false;
  $('invert').checked = dark.matches;
  dark.addEventListener('change', () => {
    if (!invertChosen) $('invert').checked = dark.matches;
    refresh();
  });
  $('invert').addEventListener('change', () => { invertChosen = true; });
  $('ramp').value = TessarkLook.kStandardRamp;

  let picture = null;  // { name, width, height }
  let shown = null;    // { look, blob }: the page's text, the tool's --html bytes
  let nextId = 1;
  let current = 0;     // the conversion that is shown when it comes back
  let shownCount = 0;
  let refreshWaiting = false;  // the form changed: a conversion is to come
  const saves = new Map();  // id -> what to do with the text

  function setState(state, text) {
    document.documentElement.dataset.state = state;
    status.textContent = text;
  }

  // The picture's font: the width of a character and the height of its
  // line box (where a character's background ends), in CSS pixels.
  function fontMetrics() {
    const probe = document.createElement('span');
    probe.textContent = 'M'.repeat(100);
    probe.style.cssText = 'visibility: hidden; letter-spacing: 0';
    pre.appendChild(probe);
    const box = probe.getBoundingClientRect();
    probe.remove();
    return { width: box.width / 100 || 6, height: box.height || 12 };
  }

  // Cells of the shape the text is made for (height over width = aspect):
  // lines as high as the font's line box, so that coloured cells and half
  // blocks touch, and the characters spaced out (or drawn closer) to the
  // width that gives the aspect. Returns the cell's width.
  function shapeCells(aspect) {
    const font = fontMetrics();
    const cell = font.height / aspect;
    pre.style.lineHeight = font.height.toFixed(3) + 'px';
    pre.style.letterSpacing = (cell - font.width).toFixed(3) + 'px';
    return cell;
  }

  function number(id, fallback) {
    const value = Number($(id).value);
    return Number.isFinite(value) && value > 0 ? value : fallback;
  }

  // The form as the tool's options (web/look.js).
  function lookOfForm() {
    const aspect = number('aspect', 2);
    const look = { aspect, title: picture ? picture.name : '' };
    const size = $('size').value;
    if (size === 'fit') {
      // The box the page has room for, in cells of the chosen shape: the
      // width of the picture's room and the height of the window.
      const font = fontMetrics();
      look.fit = true;
      look.width = Math.max(1, Math.floor((output.clientWidth - 2) / (font.height / aspect)));
      look.height = Math.max(8, Math.floor(window.innerHeight / font.height) - 1);
    }
    if (size === 'width' || size === 'both') look.width = Math.round(number('columns', 80));
    if (size === 'height' || size === 'both') look.height = Math.round(number('lines', 24));
    look.invert = $('invert').checked;
    look.normalize = $('normalize').checked;
    look.dither = $('dither').checked;
    look.gamma = number('gamma', 1);
    look.ramp = $('ramp').value;
    if ($('mode').value) {
      look.color = true;
      look.mode = $('mode').value;
      look.colors = $('colors').value;
    }
    return look;
  }

  // The file's name with .txt or .html for its extension, as the tool names
  // its output: cat.png gives cat.txt.
  function outputName(extension) {
    const name = picture.name;
    const dot = name.lastIndexOf('.');
    return (dot > 0 ? name.slice(0, dot) : name) + extension;
  }

  function convert(look, then) {
    const id = nextId++;
    saves.set(id, then);
    progress.value = 0;
    progress.hidden = false;
    worker.postMessage({ type: 'convert', id, look });
    return id;
  }

  // Converts the picture anew for the form as it is now.
  function refresh() {
    refreshWaiting = false;
    if (!picture) return;
    const look = { ...lookOfForm(), html: true };
    const aspect = look.aspect;
    setState('working', 'Converting ' + picture.name + '…');
    current = convert(look, (message) => {
      if (message.id !== current) return;
      shapeCells(aspect);
      pre.classList.toggle('inverted', look.invert);
      // A text too big for the page to lay out in one go (a big picture at
      // a character a pixel) is only saved: putting it in would freeze the
      // page for seconds.
      const fits = message.inner.length <= kMostShownBytes;
      pre.innerHTML = fits ? message.inner : '';
      shown = { look, blob: message.blob };
      const { lines, columns } = message;
      $('command').textContent = 'Saved as .txt, it has the bytes of: ' +
        TessarkLook.commandLine({ ...look, html: false }, picture.name) +
        ' (as .html, with --html)';
      for (const id of ['save-txt', 'save-html']) $(id).disabled = false;
      $('copy').disabled = !fits;
      document.documentElement.dataset.shown = String(++shownCount);
      if (refreshWaiting) return;
      setState('shown', picture.name + ': ' + picture.width + ' x ' + picture.height +
               ' pixels, as ' + columns + ' x ' + lines + ' characters' +
               (fits ? '.' : ': too many to show here; save them as .txt or .html.'));
    });
  }

  // Only the fields that the chosen size and colour use can be changed:
  // the aspect counts where a side is found from the other (the tool
  // refuses it with both sides given), the colours only with a colour.
  function syncFields() {
    const size = $('size').value;
    $('columns').disabled = !(size === 'width' || size === 'both');
    $('lines').disabled = !(size === 'height' || size === 'both');
    $('aspect').disabled = size === 'both' || size === 'pixels';
    $('colors').disabled = !$('mode').value;
  }

  let timer = 0;
  function refreshSoon() {
    clearTimeout(timer);
    if (picture) {
      refreshWaiting = true;
      setState('working', 'Converting ' + picture.name + '…');
    }
    timer = setTimeout(refresh, 120);
  }

  function save(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  worker.onmessage = (event) => {
    const message = event.data;
    if (message.type === 'opened') {
      picture.width = message.width;
      picture.height = message.height;
      refresh();
    } else if (message.type === 'refused') {
      picture = null;
      shown = null;
      pre.textContent = '';
      progress.hidden = true;
      for (const id of ['copy', 'save-txt', 'save-html']) $(id).disabled = true;
      setState('refused', message.message);
    } else if (message.type === 'progress') {
      progress.value = message.done / message.total;
    } else if (message.type === 'converted') {
      progress.hidden = true;
      const then = saves.get(message.id);
      saves.delete(message.id);
      if (message.cause) {
        if (message.id === current) setState('refused', message.cause);
        return;
      }
      if (then) then(message);
    }
  };

  function open(file) {
    if (!file) return;
    picture = { name: file.name || 'pasted picture', width: 0, height: 0 };
    shown = null;
    setState('working', 'Opening ' + picture.name + '…');
    worker.postMessage({ type: 'open', file, name: picture.name });
  }

  $('file').addEventListener('change', () => open($('file').files[0]));
  form.addEventListener('input', (event) => {
    syncFields();
    if (event.target.id !== 'file') refreshSoon();
  });
  form.addEventListener('submit', (event) => event.preventDefault());
  window.addEventListener('resize', () => {
    if ($('size').value === 'fit') refreshSoon();
  });

  // Drop a picture anywhere on the page, or paste one.
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    output.classList.add('dropping');
  });
  document.addEventListener('dragleave', () => output.classList.remove('dropping'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    output.classList.remove('dropping');
    open(event.dataTransfer.files[0]);
  });
  document.addEventListener('paste', (event) => {
    const file = [...event.clipboardData.files].find((f) => f.type.startsWith('image/'));
    if (file) {
      event.preventDefault();
      open(file);
    }
  });

  $('copy').addEventListener('click', async () => {
    const text = pre.textContent;
    try {
      await navigator.clipboard.writeText(text);
    } catch (e) {
      // Where the clipboard API is refused, the selection is copied.
      const range = document.createRange();
      range.selectNodeContents(pre);
      getSelection().removeAllRanges();
      getSelection().addRange(range);
      document.execCommand('copy');
    }
    status.textContent = 'Copied ' + picture.name + ' as text.';
  });
  $('save-html').addEventListener('click', () => {
    if (shown) save(shown.blob, outputName('.html'));
  });
  $('save-txt').addEventListener('click', () => {
    if (!shown) return;
    const look = { ...shown.look, html: false };
    convert(look, (message) => save(message.blob, outputName('.txt')));
  });

  syncFields();
  setState('idle', 'No picture yet.');
})();

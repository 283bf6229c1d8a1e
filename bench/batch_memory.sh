#!/usr/bin/env bash
# The peak resident memory of a batch whose files each need a whole-picture
# buffer: eight PNGs that claim 11585 x 11585 pixels of 16-bit RGBA,
# interlaced (1 GiB each to decode whole, under the default pixel bound),
# at -j 8, and a 16-bit TIFF of 4096 x 4096 in one LZW strip, as ImageMagick
# writes it (the suite checks libtiff's own 16-bit RGBA in one strip). The
# target: the batch within one picture's worst case, 8 x --max-pixels +
# 64 MiB (1.06 GiB at the default bound), and the TIFF within 8 bytes a
# pixel (128 MiB).
#   bench/batch_memory.sh [TESSARK]     (default build/native/bin/tessark)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tool="$(realpath "${1:-$root/build/native/bin/tessark}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 - <<'PY'
import struct, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
ihdr = struct.pack('>IIBBBBB', 11585, 11585, 16, 6, 0, 0, 1)
png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'IDAT', zlib.compress(b'\0' * 8)) +
       chunk(b'IEND', b''))
for i in range(8):
    open('bomb%d.png' % i, 'wb').write(png)
PY
if command -v convert > /dev/null; then
  convert -size 4096x4096 -depth 16 gradient: -alpha set -compress lzw \
    -define tiff:rows-per-strip=4096 strip.tif
fi
peak() {
  /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1
}
echo "8 PNG bombs at -j 8: $(( $(peak "$tool" -j 8 bomb?.png) / 1024 )) MiB peak (target 1088)"
if [ -f strip.tif ]; then
  echo "TIFF in one strip, 4096 x 4096: $(( $(peak "$tool" --stats strip.tif) / 1024 )) MiB peak" \
       "(target 128)"
fi

#!/usr/bin/env bash
# The peak resident memory of a batch whose files each need a whole-picture
# buffer, at -j 8: eight interlaced PNGs of 4096 x 4096 pixels of 16-bit
# RGBA (128 MiB each to decode whole) under --max-pixels 16777216, and eight
# PNGs that claim 11585 x 11585 of the same under the default bound (1 GiB
# each, were their buffers filled before their data is found broken); and a
# 16-bit TIFF of 4096 x 4096 in one LZW strip, as ImageMagick writes it (the
# suite checks libtiff's own 16-bit RGBA in one strip). The targets: a
# batch within one picture's worst case, 8 x --max-pixels + 64 MiB (192 MiB
# and 1088 MiB), and the TIFF within 8 bytes a pixel (128 MiB).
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
  convert -size 4096x4096 gradient:red-blue -alpha set -channel A -fx 0.5 +channel -depth 16 \
    -interlace PNG PNG64:big.png
  for i in 0 1 2 3 4 5 6 7; do cp big.png "big$i.png"; done
  convert -size 4096x4096 -depth 16 gradient: -alpha set -compress lzw \
    -define tiff:rows-per-strip=4096 strip.tif
fi
peak() {
  /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1
}
if [ -f big.png ]; then
  echo "8 interlaced PNGs at -j 8: $(( $(peak "$tool" -j 8 -w 80 --max-pixels 16777216 big?.png) / 1024 ))" \
       "MiB peak (target 192)"
fi
echo "8 PNG bombs at -j 8: $(( $(peak "$tool" -j 8 bomb?.png) / 1024 )) MiB peak (target 1088)"
if [ -f strip.tif ]; then
  echo "TIFF in one strip, 4096 x 4096: $(( $(peak "$tool" --stats strip.tif) / 1024 )) MiB peak" \
       "(target 128)"
fi

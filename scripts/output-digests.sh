#!/usr/bin/env bash
# Digests of everything tessark puts out, to show that a change of the code
# changed no output byte, exit status or message: run it with the binaries
# before and after, and diff the two lists.
#   scripts/output-digests.sh [--dir DIR] [--jobs N] TESSARK [TESSARK_CLI_EXE] > digests.txt
#   diff before.txt after.txt
# One line per picture and look, sorted:
#   part  picture  look  exit-status  sha256(stdout)  sha256(file written, or -)  sha256(stderr)
# The parts: inputs (the digests of the pictures themselves, so that two lists
# can be seen to come from the same pictures), fixtures (small pictures of
# every format and layout read, and broken ones, all made here with
# ImageMagick), photos (python3-skimage's photographs in every format),
# bmpsuite (every bitmap under /work/shared/bmpsuite, or --bmpsuite DIR),
# usage (wrong command lines, --help, --version) and windows (the BMPs through
# TESSARK_CLI_EXE under wine, when it is given). A part whose pictures are
# missing is skipped with a line on standard error; the count of lines of each
# part goes to standard error at the end.
# Every run happens in DIR/work (default /tmp/tessark-digests/work, made anew
# each time), each pair in a folder of its own holding a copy of its picture,
# named relatively, with a fixed environment and no terminal, so nothing
# hashed depends on where or when it ran. Wine gets its own prefix,
# DIR/wine-prefix (kept between runs), unless TESSARK_WINEPREFIX names one.
set -euo pipefail

# The looks: "parts|output|command". parts: the letters of the parts that run
# the look, f fixtures, p photos, s bmpsuite, w windows, b the fixtures all in
# one run (a batch), u usage (once, with one fixture). output: the file the
# look writes, % standing for the picture's name without its extension, or -.
# command: as a shell would read it, PIC standing for the picture (PICS for
# all of a batch's), "cat PIC | ..." for a pipe and "... < PIC" for a file on
# standard input.
LOOKS=(
  "fpsw|%.txt|tessark PIC"
  "fpw|-|tessark -o - PIC"
  "fp|-|tessark --lf -o - PIC"
  "fp|-|tessark -w 60 -o - PIC"
  "fpsw|-|tessark -w 40 -o - PIC"
  "fp|-|tessark -H 20 -o - PIC"
  "fp|-|tessark --fit -o - PIC"
  "fp|-|tessark -w 50 -a 1.5 -o - PIC"
  "fp|-|tessark --normalize -o - PIC"
  "fp|-|tessark --gamma 1.8 -o - PIC"
  "fp|out.txt|tessark --normalize -o out.txt PIC"
  "fp|-|tessark --dither -o - PIC"
  "fp|-|tessark -i -o - PIC"
  "fp|-|tessark -r '@%#*+=-:. ' -o - PIC"
  "fp|-|tessark --color --color-mode=chars --colors=16 -w 70 -o - PIC"
  "fp|-|tessark --color --color-mode=chars --colors=256 -w 70 -o - PIC"
  "fp|-|tessark --color --color-mode=chars --colors=24bit -w 70 -o - PIC"
  "fp|-|tessark --color --color-mode=cells --colors=16 -w 70 -o - PIC"
  "fp|-|tessark --color --color-mode=cells --colors=256 -w 70 -o - PIC"
  "fp|-|tessark --color --color-mode=cells --colors=24bit -w 70 -o - PIC"
  "fp|-|tessark --color --color-mode=blocks --colors=16 -w 70 -o - PIC"
  "fp|-|tessark --color --color-mode=blocks --colors=256 -w 70 -o - PIC"
  "fp|-|tessark --color --color-mode=blocks --colors=24bit -w 70 -o - PIC"
  "fpsw|-|tessark --color -o - PIC"
  "fp|out.txt|tessark --color -o out.txt PIC"
  "fp|-|tessark --color --dither --colors=16 -w 60 -o - PIC"
  "fp|-|tessark --color-mode=symbols --colors=16 -w 70 -o - PIC"
  "fp|-|tessark --color-mode=symbols --colors=256 -w 70 -o - PIC"
  "fp|-|tessark --color-mode=symbols --colors=24bit --symbols=halves,quadrants,sextants -w 70 -o - PIC"
  "fp|-|tessark --measured-ramp -w 70 -o - PIC"
  "fp|-|tessark --shape -w 70 -o - PIC"
  "fp|-|tessark -i --shape --color --colors=256 -w 70 -o - PIC"
  "fp|-|tessark --color-mode=blocks --dither --colors=256 --color -w 60 -o - PIC"
  "fps|%.html|tessark --html PIC"
  "fp|%.html|tessark --html --color -w 80 PIC"
  "fp|-|tessark --stats PIC"
  "fp|-|tessark --stats --dither PIC"
  "fp|-|tessark --stats --color --color-mode=blocks --dither PIC"
  "fp|-|tessark --stats -w 50 PIC"
  "fp|-|tessark --no-orient -o - PIC"
  "fp|-|tessark --max-pixels 1000 -o - PIC"
  "fp|-|cat PIC | tessark -o - -"
  "fp|-|tessark -o - - < PIC"
  "b|%.txt|tessark -j 4 PICS"
  "b|%.txt|tessark -j 1 PICS"
  "b|-|tessark --stats -j 4 PICS"
  "u|-|tessark --help"
  "u|-|tessark --version"
  "u|-|tessark"
  "u|-|tessark -o out.txt PIC PIC"
  "u|-|tessark --aspect 2 PIC"
  "u|-|tessark --gamma 0 PIC"
  "u|-|tessark --gamma nan PIC"
  "u|-|tessark --width abc PIC"
  "u|-|tessark --colors 7 PIC"
  "u|-|tessark --color=sometimes PIC"
  "u|-|tessark --no-such-option PIC"
  "u|-|tessark -o - -"
)
PHOTOS=(astronaut.png chelsea.png rocket.jpg)
PHOTO_FORMATS=(bmp png jpg gif webp tiff)
photo_dir=/usr/lib/python3/dist-packages/skimage/data

usage() {
  echo "usage: $0 [--dir DIR] [--jobs N] [--bmpsuite DIR] TESSARK [TESSARK_CLI_EXE]" >&2
  exit 2
}

sha256() { sha256sum | cut -d' ' -f1; }

# run_pair SEQ KIND PART PICTURE SOURCE LOOK: runs one look over one picture
# (SOURCE, a file, or for a batch the folder of pictures) in a folder of its
# own and writes its lines to pairs/SEQ.lines. KIND: native or wine.
run_pair() {
  local seq=$1 kind=$2 part=$3 picture=$4 source=$5 look=$6
  local dir="$work/pairs/$seq" out="$work/pairs/$seq.out" err="$work/pairs/$seq.err"
  local output command batch=no
  IFS='|' read -r _ output command <<<"$look"
  mkdir "$dir"
  local -a names
  if [ -d "$source" ]; then
    batch=yes
    cp -p "$source"/* "$dir/"
    mapfile -t names < <(cd "$dir" && LC_ALL=C ls)
  else
    cp -p "$source" "$dir/"
    names=("${source##*/}")
  fi
  cd "$dir"

  # The environment of every run: a terminal's size and kind, which --fit and
  # --color=auto would read, set so that no outside setting changes a thing.
  local -a tool fixed=(COLUMNS=80 LINES=24 TERM=xterm-256color COLORTERM=truecolor NO_COLOR=
                       TMPDIR="$work/tmp")
  if [ "$kind" = wine ]; then
    tool=(env -i PATH=/usr/bin:/bin HOME="$HOME" USER="${USER:-root}" "${fixed[@]}"
          WINEPREFIX="$WINEPREFIX" WINEARCH="$WINEARCH" WINEDEBUG="$WINEDEBUG"
          WINEDLLOVERRIDES="$WINEDLLOVERRIDES" DISPLAY="$DISPLAY" LC_ALL="$LC_ALL"
          wine "$tessark_exe")
  else
    tool=(env -i PATH=/usr/bin:/bin HOME="$work" "${fixed[@]}" LC_ALL=C.UTF-8 "$tessark")
  fi

  # The command's words, the picture's name put for PIC (all of them for PICS).
  local how=args rest
  case "$command" in
    "cat PIC | tessark"*) how=pipe rest=${command#cat PIC | tessark} ;;
    *" < PIC") how=file rest=${command% < PIC} rest=${rest#tessark} ;;
    *) rest=${command#tessark} ;;
  esac
  local -a words args=()
  eval "words=($rest)"
  local word
  for word in "${words[@]}"; do
    case "$word" in
      PIC) args+=("${names[0]}") ;;
      PICS) args+=("${names[@]}") ;;
      *) args+=("$word") ;;
    esac
  done

  # The status is tessark's own: cat may or may not see the pipe closed early.
  local status
  set +e
  case $how in
    pipe)
      # shellcheck disable=SC2002  # the pipe is the point: standard input that cannot seek
      cat "${names[0]}" 2>/dev/null | "${tool[@]}" "${args[@]}" >"$out" 2>"$err"
      status=${PIPESTATUS[1]} ;;
    file) "${tool[@]}" "${args[@]}" <"${names[0]}" >"$out" 2>"$err"; status=$? ;;
    args) "${tool[@]}" "${args[@]}" </dev/null >"$out" 2>"$err"; status=$? ;;
  esac
  set -e

  # What the look wrote for each picture, and then the names of anything else
  # left in the folder (nothing, unless a temporary file stayed behind).
  local name file digest lines=""
  for name in "${names[@]}"; do
    digest=-
    file=${output//%/${name%.*}}
    if [ "$output" != - ] && [ -f "$file" ]; then
      digest=$(sha256 <"$file")
      rm -f "$file"
    fi
    rm -f "$name"
    if [ $batch = yes ]; then lines+="$part	$name	$command	-	-	$digest	-"$'\n'; fi
  done
  if [ $batch = yes ]; then
    # The batch's own line: its status and streams, its messages in any order.
    picture="(batch)" digest=-
    LC_ALL=C sort -o "$err" "$err"
  fi
  local left
  # shellcheck disable=SC2012  # the names are ours, plain
  left=$(LC_ALL=C ls -A | tr '\n' ' ')
  if [ -n "$left" ]; then digest+=" left: ${left% }"; fi
  lines+="$part	$picture	$command	$status	$(sha256 <"$out")	$digest	$(sha256 <"$err")"$'\n'
  printf '%s' "$lines" >"$work/pairs/$seq.lines"
  cd "$work"
  rm -rf "$dir" "$out" "$err"
}

if [ "${1:-}" = --pair ]; then
  shift
  work=$DIGESTS_WORK tessark=$DIGESTS_TESSARK tessark_exe=$DIGESTS_EXE
  run_pair "$@"
  exit 0
fi

base=/tmp/tessark-digests
jobs=$(nproc)
bmpsuite=/work/shared/bmpsuite
while [ $# -gt 0 ]; do
  case "$1" in
    --dir) base=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --bmpsuite) bmpsuite=$2; shift 2 ;;
    -*) usage ;;
    *) break ;;
  esac
done
if [ $# -lt 1 ] || [ $# -gt 2 ]; then usage; fi
tessark=$(realpath "$1")
tessark_exe=""
if [ $# -eq 2 ]; then tessark_exe=$(realpath "$2"); fi
command -v convert >/dev/null || { echo "output-digests: ImageMagick's convert is missing" >&2; exit 1; }
start=$SECONDS
work="$base/work"
rm -rf "$work"
mkdir -p "$work/fixtures" "$work/photos" "$work/pairs" "$work/tmp"
self=$(realpath "$0")

# ImageMagick on one thread, and no dates in the PNGs it writes, so that the
# same version makes the same files.
export MAGICK_THREAD_LIMIT=1
png_undated=(-define "png:exclude-chunks=date,time")

# The fixtures: a colour plasma, the same with transparent edges and a
# checkerboard, written in each format and layout.
make_fixtures() {
  cd "$work/fixtures"
  local src=../src
  mkdir -p "$src"
  convert -size 97x61 -seed 7 plasma:fractal -depth 8 "${png_undated[@]}" "$src/plasma.png"
  convert "$src/plasma.png" \( -size 97x61 radial-gradient: \) -alpha off \
    -compose CopyOpacity -composite -depth 8 "${png_undated[@]}" "$src/alpha.png"
  convert -size 97x61 pattern:checkerboard -depth 8 "${png_undated[@]}" "$src/checker.png"
  # EXIF orientations 6 (turned right) and 3 (upside down): ImageMagick's
  # -orient alone writes no EXIF, so the APP1 segment is written here and
  # given to it as a profile, which goes into the JPEG unchanged.
  printf 'Exif\0\0MM\0\052\0\0\0\010\0\001\001\022\0\003\0\0\0\001\0\006\0\0\0\0\0\0' >"$src/orient6.app1"
  printf 'Exif\0\0MM\0\052\0\0\0\010\0\001\001\022\0\003\0\0\0\001\0\003\0\0\0\0\0\0' >"$src/orient3.app1"
  local p=$src/plasma.png a=$src/alpha.png

  convert "$src/checker.png" -type palette -colors 2 -compress None BMP3:bmp-1bit.bmp
  convert "$p" -colors 16 -type palette -compress None BMP3:bmp-4bit.bmp
  convert "$p" -colors 256 -type palette -compress None BMP3:bmp-8bit.bmp
  convert "$p" -colors 256 -type palette -compress RLE BMP3:bmp-rle8.bmp
  convert "$p" -define bmp:subtype=RGB565 BMP:bmp-16bit-565.bmp
  convert "$p" -define bmp:subtype=RGB555 BMP:bmp-16bit-555.bmp
  convert "$p" -type truecolor BMP3:bmp-24bit.bmp
  convert "$a" BMP:bmp-32bit-alpha.bmp
  convert "$p" BMP2:bmp-os2.bmp
  # ImageMagick writes neither top-down rows nor RLE4: these two are made here.
  # The 24-bit bitmap with its rows reversed and its height negative:
  perl -e 'local $/; my $b = <STDIN>; my ($off, $w, $h) = unpack "x10 V x4 l< l<", $b;
    my $row = int(($w * 3 + 3) / 4) * 4;
    substr($b, 22, 4) = pack "l<", -$h;
    print substr($b, 0, $off), map { substr $b, $off + $_ * $row, $row } reverse 0 .. $h - 1;' \
    <bmp-24bit.bmp >bmp-topdown.bmp
  # 40 x 24 in RLE4: a run of two alternating colours, 6 pixels in absolute
  # mode, a run of one colour, then the end of the line; the end of the bitmap.
  perl -e 'my $data = "";
    for my $y (0 .. 23) {
      $data .= pack "C*", 10, ($y % 16) << 4 | ($y + 5) % 16, 0, 6, 0x01, 0x23, 0x45, 0, 24, 0xF0 | $y % 16, 0, 0;
    }
    $data .= pack "C*", 0, 1;
    my $palette = join "", map { pack "C4", $_ * 17, 255 - $_ * 17, $_ * 53 % 256, 0 } 0 .. 15;
    my $off = 14 + 40 + 64;
    print "BM", pack("V v v V", $off + length $data, 0, 0, $off),
      pack("V l< l< v v V V l< l< V V", 40, 40, 24, 1, 4, 2, length $data, 2835, 2835, 16, 16),
      $palette, $data;' >bmp-rle4.bmp

  local u=("${png_undated[@]}")
  convert "$p" "${u[@]}" png-rgb.png
  convert "$p" -colorspace Gray -define png:color-type=0 -define png:bit-depth=8 "${u[@]}" png-grey.png
  convert "$src/checker.png" -colorspace Gray -depth 1 "${u[@]}" png-grey1.png
  convert "$a" -colorspace Gray -define png:color-type=4 "${u[@]}" png-grey-alpha.png
  convert "$p" "${u[@]}" PNG8:png-palette.png
  convert "$a" -channel A -threshold 50% +channel "${u[@]}" PNG8:png-palette-trns.png
  convert "$a" "${u[@]}" PNG32:png-rgba.png
  convert "$p" -depth 16 "${u[@]}" PNG48:png-rgb16.png
  convert "$a" -depth 16 "${u[@]}" PNG64:png-rgba16.png
  convert "$p" -interlace PNG "${u[@]}" png-interlaced.png
  convert "$p" -crop 1x1+40+30 +repage "${u[@]}" PNG24:png-1x1.png
  # Told by its content, not its name: converts as a PNG.
  cp png-rgb.png png-named.jpg

  convert "$p" -quality 85 jpeg-baseline.jpg
  convert "$p" -quality 85 -interlace JPEG jpeg-progressive.jpg
  convert "$p" -quality 85 -colorspace Gray jpeg-grey.jpg
  convert "$p" -quality 95 -sampling-factor 1x1 jpeg-444.jpg
  convert "$p" -quality 85 -colorspace CMYK jpeg-cmyk.jpg
  convert "$p" -quality 85 -profile "$src/orient6.app1" jpeg-orient6.jpg
  convert "$p" -quality 85 -profile "$src/orient3.app1" jpeg-orient3.jpg

  convert "$p" gif-plain.gif
  convert "$a" -channel A -threshold 50% +channel gif-transparent.gif
  convert "$p" -interlace GIF gif-interlaced.gif
  convert "$p" \( "$p" -negate \) gif-animated.gif

  convert "$p" -quality 80 webp-lossy.webp
  convert "$p" -define webp:lossless=true webp-lossless.webp
  convert "$a" -quality 80 webp-alpha.webp
  convert "$a" -define webp:lossless=true webp-lossless-alpha.webp

  convert "$p" -compress None tiff-rgb.tiff
  convert "$p" -compress LZW tiff-lzw.tiff
  convert "$p" -compress Zip tiff-deflate.tiff
  convert "$p" -compress RLE tiff-packbits.tiff
  convert "$p" -compress JPEG tiff-jpeg.tiff
  convert "$p" -colorspace Gray tiff-grey.tiff
  convert "$p" -colors 256 -type palette tiff-palette.tiff
  convert "$p" -depth 16 tiff-rgb16.tiff
  convert "$a" tiff-rgba.tiff
  convert "$p" -define tiff:tile-geometry=32x32 tiff-tiled.tiff

  local f
  for f in png-rgb.png jpeg-baseline.jpg bmp-24bit.bmp gif-plain.gif webp-lossy.webp tiff-lzw.tiff; do
    head -c $(( $(stat -c %s "$f") / 2 )) "$f" >"broken-half.${f##*.}"
  done
  echo "This is a text file, not a picture." >broken-text.png
  : >broken-empty.bmp
  rm -rf "$src"
  cd "$work"
}

# The photographs, each written in every format.
make_photos() {
  local photo format
  for photo in "${PHOTOS[@]}"; do
    for format in "${PHOTO_FORMATS[@]}"; do
      convert "$photo_dir/$photo" -quality 85 "${png_undated[@]}" "$work/photos/${photo%.*}.$format"
    done
  done
}

# jobs_for PART KIND LETTER PICTURE SOURCE: the job lines of the looks of
# LETTER over one picture.
seq=0
jobs_for() {
  local part=$1 kind=$2 letter=$3 picture=$4 source=$5 look
  for look in "${LOOKS[@]}"; do
    case "${look%%|*}" in
      *"$letter"*)
        seq=$((seq + 1))
        printf '%s\0' "$seq" "$kind" "$part" "$picture" "$source" "$look" ;;
    esac
  done
}

digest_inputs() {
  local part=$1 dir=$2 file
  (cd "$dir" && find . -type f | LC_ALL=C sort) | while read -r file; do
    printf 'inputs\t%s\tsha256\t-\t-\t%s\t-\n' "$part/${file#./}" "$(sha256 <"$dir/$file")"
  done
}

make_fixtures
if [ -d "$photo_dir" ]; then
  make_photos
else
  echo "skipped: photos (python3-skimage not installed)" >&2
fi
have_bmpsuite=no
if [ -d "$bmpsuite" ]; then
  have_bmpsuite=yes
else
  echo "skipped: bmpsuite ($bmpsuite is missing)" >&2
fi

if [ -n "$tessark_exe" ]; then
  # shellcheck source=scripts/wine-env.sh
  source "$(dirname "$self")/wine-env.sh"
  export TESSARK_WINEPREFIX="${TESSARK_WINEPREFIX:-$base/wine-prefix}"
  wine_env_init
  trap wine_env_down EXIT
  wine_display_up
  wine_services_up
else
  echo "skipped: windows (no TESSARK_CLI_EXE given)" >&2
fi

{
  digest_inputs fixtures "$work/fixtures"
  digest_inputs photos "$work/photos"
  if [ $have_bmpsuite = yes ]; then digest_inputs bmpsuite "$bmpsuite"; fi
} >"$work/inputs.lines"

# The bitmaps of the suite, named by their folder there (g/pal8.bmp).
suite_bitmaps=()
if [ $have_bmpsuite = yes ]; then
  mapfile -t suite_bitmaps < <(cd "$bmpsuite" && find . -name '*.bmp' | sed 's|^\./||' | LC_ALL=C sort)
fi

{
  for f in "$work"/fixtures/*; do jobs_for fixtures native f "${f##*/}" "$f"; done
  if [ -d "$photo_dir" ]; then
    for f in "$work"/photos/*; do jobs_for photos native p "${f##*/}" "$f"; done
  fi
  for f in "${suite_bitmaps[@]}"; do jobs_for bmpsuite native s "$f" "$bmpsuite/$f"; done
  jobs_for fixtures native b "(batch)" "$work/fixtures"
  jobs_for usage native u bmp-24bit.bmp "$work/fixtures/bmp-24bit.bmp"
  if [ -n "$tessark_exe" ]; then
    for f in "$work"/fixtures/*.bmp; do jobs_for windows wine w "${f##*/}" "$f"; done
    for f in "${suite_bitmaps[@]}"; do jobs_for windows wine w "$f" "$bmpsuite/$f"; done
  fi
} >"$work/jobs"

export DIGESTS_WORK="$work" DIGESTS_TESSARK="$tessark" DIGESTS_EXE="$tessark_exe"
xargs -0 -n 6 -P "$jobs" "$self" --pair <"$work/jobs"

find "$work/pairs" -name '*.lines' -exec cat {} + | cat "$work/inputs.lines" - | LC_ALL=C sort >"$work/digests"
cat "$work/digests"
cut -f1 "$work/digests" | uniq -c | awk '{ printf "%s: %d\n", $2, $1 }' >&2
echo "took $((SECONDS - start)) s" >&2

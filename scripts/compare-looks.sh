#!/usr/bin/env bash
# Side by side, for judging by eye: what tessark makes of photographs in each
# look, beside jp2a and chafa (--symbols ascii, and chafa's own blocks) at the
# same width, each rendered as a terminal shows it (scripts/render_text.py).
#   scripts/compare-looks.sh [BUILD_DIR [OUT_DIR [PHOTO...]]]
# (default build/native, build/looks, every photograph below)
# The photographs are scikit-image's sample pictures (Debian's python3-skimage):
# public domain or CC0, see the README. Not part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/native}"
out="${2:-build/looks}"
shift $(( $# < 2 ? $# : 2 ))
only="$*"
tessark="$build/bin/tessark"
render="scripts/render_text.py"
photos=/usr/lib/python3/dist-packages/skimage/data
for tool in "$tessark" "$photos/astronaut.png" /usr/bin/jp2a /usr/bin/chafa /usr/bin/convert; do
  if [ ! -e "$tool" ]; then
    echo "compare-looks: $tool is missing (scripts/install-deps.sh docs, then build $build)" >&2
    exit 1
  fi
done
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The pictures: portraits, a landscape, and a low-contrast and a dark one
# made from them (the same photograph, its range squeezed or darkened).
cp "$photos/astronaut.png" "$photos/chelsea.png" "$photos/coffee.png" "$work/"
convert "$photos/rocket.jpg" "$work/rocket.png"
convert "$photos/coffee.png" +level 35%,62% "$work/coffee-flat.png"
convert "$photos/astronaut.png" -evaluate multiply 0.3 "$work/astronaut-dark.png"

# shot NAME TITLE [--dark] -- COMMAND...: runs COMMAND, renders what it printed.
shot() {
  local name="$1" title="$2" dark=""
  shift 2
  if [ "$1" = --dark ]; then dark=--dark; shift; fi
  shift  # --
  "$@" > "$work/$name.txt"
  "$render" $dark --title="$title" "$work/$name.txt" "$work/$name.png"
}

for png in "$work"/*.png; do
  photo="$(basename "$png" .png)"
  if [ -n "$only" ] && [[ " $only " != *" $photo "* ]]; then continue; fi
  convert "$png" -type TrueColor "BMP3:$work/$photo.bmp"
  for w in 80 120; do
    p="$work/$photo-$w"
    t=(-w "$w" -o - "$work/$photo.bmp")
    shot "$photo-$w-plain" "tessark -w $w" -- "$tessark" "${t[@]}"
    shot "$photo-$w-norm" "--normalize" -- "$tessark" --normalize "${t[@]}"
    shot "$photo-$w-dither" "--normalize --dither" -- "$tessark" --normalize --dither "${t[@]}"
    shot "$photo-$w-jp2a" "jp2a --invert" -- jp2a --invert --width="$w" "$png"
    shot "$photo-$w-chafa" "chafa --symbols ascii -c none" -- \
      chafa --symbols ascii -c none --invert --font-ratio 1/2 -s "${w}x1000" "$png"
    convert "$p-plain.png" "$p-norm.png" "$p-dither.png" "$p-jp2a.png" "$p-chafa.png" \
      -bordercolor white -border 4x0 +append "$out/$photo-$w-text.png"
    for colors in 256 16; do
      for mode in chars cells blocks; do
        shot "$photo-$w-$colors-$mode" "tessark --color-mode=$mode --colors=$colors --dither" \
          --dark -- "$tessark" --color --color-mode="$mode" --colors="$colors" --dither "${t[@]}"
      done
      shot "$photo-$w-$colors-chafa" "chafa -c $colors --symbols ascii" --dark -- \
        chafa -c "$colors" --symbols ascii --font-ratio 1/2 -s "${w}x1000" "$png"
      shot "$photo-$w-$colors-chafa-blocks" "chafa -c $colors" --dark -- \
        chafa -c "$colors" --font-ratio 1/2 -s "${w}x1000" "$png"
      convert "$p-$colors-chars.png" "$p-$colors-cells.png" "$p-$colors-chafa.png" \
        -bordercolor black -border 4x0 +append "$work/top.png"
      convert "$p-$colors-blocks.png" "$p-$colors-chafa-blocks.png" \
        -bordercolor black -border 4x0 +append "$work/bottom.png"
      convert "$work/top.png" "$work/bottom.png" -background black -gravity west -append \
        "$out/$photo-$w-color$colors.png"
    done
  done
done
echo "compare-looks: pictures in $out"

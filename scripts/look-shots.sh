#!/usr/bin/env bash
# The README's pictures of tessark's looks: a public-domain photograph beside
# what --fit, --normalize, --dither and the half-block colour mode make of it,
# a low-contrast one before and after --normalize, and tessark's 16-colour
# picture beside chafa's; each text rendered as a terminal shows it
# (scripts/render_text.py), written to docs/ as PNG. scripts/screenshots.sh
# runs it too.
#   scripts/look-shots.sh [BUILD_DIR]      (default build/native)
# Installs what it needs (scripts/install-deps.sh docs) and builds the
# native preset into BUILD_DIR when it has no tessark yet.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/native}"
scripts/install-deps.sh docs
if [ ! -x "$build/bin/tessark" ]; then
  cmake -S . -B "$build" --preset native >/dev/null
  cmake --build "$build" --target tessark
fi
tessark="$build/bin/tessark"
photos=/usr/lib/python3/dist-packages/skimage/data
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# render NAME TITLE [--dark] -- COMMAND...: the text COMMAND prints, as a PNG.
render() {
  local name="$1" title="$2" dark=""
  shift 2
  if [ "$1" = --dark ]; then dark=--dark; shift; fi
  shift
  "$@" > "$work/$name.txt"
  scripts/render_text.py --font-size 8 $dark --title="$title" "$work/$name.txt" "$work/$name.png"
}

# photo NAME TITLE IMAGE HEIGHT: the photograph at the height of the texts.
photo() {
  convert "$3" -resize "x$4" -background white -gravity north -splice 0x22 \
    -font DejaVu-Sans-Bold -pointsize 14 -annotate +0+3 "$2" "$work/$1.png"
}

side_by_side() {
  local out="$1"
  shift
  convert "$@" -bordercolor white -border 5x0 -background white -gravity north +append -strip "$out"
}

# The astronaut (NASA, public domain), in a box of 96 x 48 characters.
convert "$photos/astronaut.png" -type TrueColor "BMP3:$work/astronaut.bmp"
box=(--fit -w 96 -H 48 --lf -o - "$work/astronaut.bmp")
render fit "tessark --fit" -- "$tessark" "${box[@]}"
render normalize "--fit --normalize" -- "$tessark" --normalize "${box[@]}"
render dither "--fit --normalize --dither" -- "$tessark" --normalize --dither "${box[@]}"
render blocks "--color --color-mode=blocks" --dark -- \
  "$tessark" --color --color-mode=blocks --colors=24bit "${box[@]}"
photo astronaut "the photograph" "$photos/astronaut.png" "$(( 48 * 10 ))"
side_by_side docs/look-astronaut.png "$work/astronaut.png" "$work/fit.png" "$work/normalize.png"
side_by_side docs/look-astronaut-dither.png "$work/dither.png" "$work/blocks.png"

# A low-contrast photograph: the coffee cup (CC0) with its range squeezed.
convert "$photos/coffee.png" +level 35%,62% "$work/flat.png"
convert "$work/flat.png" -type TrueColor "BMP3:$work/flat.bmp"
flat=(-w 100 --lf -o - "$work/flat.bmp")
render flat-plain "tessark -w 100" -- "$tessark" "${flat[@]}"
render flat-normalize "-w 100 --normalize --dither" -- "$tessark" --normalize --dither "${flat[@]}"
photo flat "the photograph, low contrast" "$work/flat.png" "$(( 33 * 10 ))"
side_by_side docs/look-low-contrast.png "$work/flat.png" "$work/flat-plain.png" \
  "$work/flat-normalize.png"

# Sixteen colours: tessark's half blocks dithered, and chafa's best, at 80 columns.
w80=(-w 80 --lf -o - "$work/astronaut.bmp")
render c16 "tessark --color-mode=blocks --colors=16 --dither" --dark -- \
  "$tessark" --color --color-mode=blocks --colors=16 --dither "${w80[@]}"
render chafa16 "chafa -c 16 (its own symbols)" --dark -- \
  chafa -c 16 --font-ratio 1/2 -s 80x1000 "$photos/astronaut.png"
render c256 "tessark --color-mode=blocks --colors=256 --dither" --dark -- \
  "$tessark" --color --color-mode=blocks --colors=256 --dither "${w80[@]}"
render chafa256 "chafa -c 256" --dark -- chafa -c 256 --font-ratio 1/2 -s 80x1000 \
  "$photos/astronaut.png"
side_by_side docs/look-16-colours.png "$work/c16.png" "$work/chafa16.png" "$work/c256.png" \
  "$work/chafa256.png"
# The ramps: the standard ramp, the one measured in the font and the shape
# look, on paper and on a dark terminal, at 100 columns of the astronaut.
w100=(-w 100 --lf -o - "$work/astronaut.bmp")
render ramp-paper "tessark -w 100" -- "$tessark" "${w100[@]}"
render ramp-measured "--measured-ramp" -- "$tessark" --measured-ramp "${w100[@]}"
render ramp-dark "-i (a dark terminal)" --dark -- "$tessark" -i "${w100[@]}"
render ramp-dark-measured "-i --measured-ramp" --dark -- "$tessark" -i --measured-ramp "${w100[@]}"
render shape-paper "--shape" -- "$tessark" --shape "${w100[@]}"
render shape-dark "-i --shape" --dark -- "$tessark" -i --shape "${w100[@]}"
side_by_side "$work/ramps-top.png" "$work/ramp-paper.png" "$work/ramp-measured.png" \
  "$work/shape-paper.png"
side_by_side "$work/ramps-bottom.png" "$work/ramp-dark.png" "$work/ramp-dark-measured.png" \
  "$work/shape-dark.png"
convert "$work/ramps-top.png" "$work/ramps-bottom.png" -background white -append -strip \
  docs/look-ramps.png

# Sixteen and 256 colours on a dark terminal: half blocks dithered, the cells
# whose glyph and colours are chosen together, and chafa, at 80 columns of
# Chelsea the cat (CC0).
convert "$photos/chelsea.png" -type TrueColor "BMP3:$work/chelsea.bmp"
cat80=(-w 80 --lf -o - "$work/chelsea.bmp")
for colors in 16 256; do
  render "cat-blocks-$colors" "--color-mode=blocks --colors=$colors --dither" --dark -- \
    "$tessark" --color-mode=blocks --colors="$colors" --dither "${cat80[@]}"
  render "cat-symbols-$colors" "--color-mode=symbols --colors=$colors" --dark -- \
    "$tessark" --color-mode=symbols --colors="$colors" "${cat80[@]}"
  render "cat-chafa-$colors" "chafa -c $colors" --dark -- \
    chafa -c "$colors" --font-ratio 1/2 -s 80x1000 "$photos/chelsea.png"
  side_by_side "$work/cat-$colors.png" "$work/cat-blocks-$colors.png" \
    "$work/cat-symbols-$colors.png" "$work/cat-chafa-$colors.png"
done
# Coloured characters, whose ink and paper follow the terminal's background,
# drawn for a light terminal and for a dark one, each shown on its own; and
# the symbols on a light terminal (their cells set both colours, so they
# look the same on either).
render cat-chars-light "--background=light --color-mode=chars --colors=256" -- \
  "$tessark" --background=light --color-mode=chars --colors=256 "${cat80[@]}"
render cat-chars-dark "--background=dark --color-mode=chars --colors=256" --dark -- \
  "$tessark" --background=dark --color-mode=chars --colors=256 "${cat80[@]}"
render cat-light-symbols "--background=light --color-mode=symbols --colors=16" -- \
  "$tessark" --background=light --color-mode=symbols --colors=16 "${cat80[@]}"
side_by_side "$work/cat-light.png" "$work/cat-chars-light.png" "$work/cat-chars-dark.png" \
  "$work/cat-light-symbols.png"
convert "$work/cat-16.png" "$work/cat-256.png" "$work/cat-light.png" -background white -append \
  -strip docs/look-symbols.png
echo "look-shots: docs/look-*.png"

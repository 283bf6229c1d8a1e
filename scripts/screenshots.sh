#!/usr/bin/env bash
# Screenshots of Tessark.exe under wine for the README: the main dialog and
# the About box, on a wine virtual desktop of 800 x 600 on a display of their
# own, with the Chinese fonts, written to docs/ as PNG.
#   scripts/screenshots.sh [BUILD_DIR]     (default build/windows)
# BUILD_DIR is a built windows preset: bin/ holds Tessark.exe and
# driver_stage.exe, which shows the program one step at a time, and
# convert_stage.exe, which shows a conversion of docs/sample.bmp: the file
# dialog with the path typed in, then the text it writes, drawn beside the
# bitmap scaled up (docs/screenshot-file-dialog.png, docs/conversion.png).
# Then scripts/look-shots.sh: tessark's looks on photographs (docs/look-*.png).
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build/windows}"
bin="$build/bin"
for program in Tessark.exe driver_stage.exe convert_stage.exe; do
  if [ ! -f "$bin/$program" ]; then
    echo "screenshots: $bin/$program is missing; build the windows preset first" >&2
    exit 1
  fi
done

source scripts/wine-env.sh
export TESSARK_WINEPREFIX="${TESSARK_WINEPREFIX:-$PWD/$build/screenshots-prefix}"
# A display of our own, with nothing else on it.
unset DISPLAY
wine_env_init
# Debian's wine does not look for its own fonts (fonts-wine) where they are
# installed; without Marlett the caption buttons draw as letters.
mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
for font in /usr/share/wine/fonts/marlett.ttf; do
  if [ -f "$font" ]; then ln -sf "$font" "$WINEPREFIX/drive_c/windows/Fonts/"; fi
done
steps="$(mktemp -d)"
stage=""
finish() {
  if [ -n "$stage" ]; then kill "$stage" 2>/dev/null || true; fi
  wine_env_down
  rm -rf "$steps"
}
trap finish EXIT
wine_display_up
wine_services_up

wine explorer /desktop=Tessark,800x600 \
  "$(winepath -w "$bin/driver_stage.exe")" "$(winepath -w "$bin/Tessark.exe")" \
  "$(winepath -w "$steps")" </dev/null >/dev/null 2>"$steps/stage.log" &
stage=$!

# capture STEP FILE: waits until the stage shows STEP, then saves the area it
# names, with a margin, from the display.
capture() {
  local step="$1" file="$2" i
  for i in $(seq 1 600); do
    [ -f "$steps/$step.ready" ] && break
    if ! kill -0 "$stage" 2>/dev/null; then
      echo "screenshots: the stage ended before $step" >&2
      cat "$steps/stage-error.txt" "$steps/stage.log" >&2 2>/dev/null || true
      exit 1
    fi
    sleep 0.1
  done
  if [ ! -f "$steps/$step.ready" ]; then
    echo "screenshots: $step was not shown within 60 s" >&2
    exit 1
  fi
  local left top right bottom margin=12
  read -r left top right bottom < <(tr -d '\r' <"$steps/$step.ready")
  left=$((left > margin ? left - margin : 0))
  top=$((top > margin ? top - margin : 0))
  right=$((right + margin))
  bottom=$((bottom + margin))
  import -display "$DISPLAY" -window root png:- |
    convert - -crop "$((right - left))x$((bottom - top))+$left+$top" +repage -strip "$file"
  echo "screenshots: wrote $file"
  touch "$steps/$step.done"
}

mkdir -p docs
capture about docs/screenshot-about-box.png
capture main docs/screenshot-main-dialog.png
wait "$stage"
stage=""

# A conversion: the file dialog with the bitmap's path typed in, then what
# the program wrote beside the bitmap.
pictures="$WINEPREFIX/drive_c/pictures"
mkdir -p "$pictures"
cp docs/sample.bmp "$pictures/cat.bmp"
rm -f "$pictures/cat.txt"
wine explorer /desktop=Tessark,800x600 \
  "$(winepath -w "$bin/convert_stage.exe")" "$(winepath -w "$bin/Tessark.exe")" \
  "$(winepath -w "$steps")" 'C:\pictures\cat.bmp' </dev/null >/dev/null 2>"$steps/stage.log" &
stage=$!
capture file-dialog docs/screenshot-file-dialog.png
if ! wait "$stage" || [ ! -f "$pictures/cat.txt" ]; then
  stage=""
  echo "screenshots: the conversion did not write cat.txt" >&2
  cat "$steps/stage-error.txt" "$steps/stage.log" >&2 2>/dev/null || true
  exit 1
fi
stage=""

# The text in a monospaced font, a line at a time (label: expands "%" and
# reads a file for a leading "@", and the ramp has both), beside the bitmap
# scaled up six times without smoothing.
lines=()
while IFS= read -r line; do
  line="${line//%/%%}"
  if [ "${line:0:1}" = "@" ]; then line="\\$line"; fi
  lines+=("label:$line")
done < <(tr -d '\r' <"$pictures/cat.txt")
convert -background white -fill black -font DejaVu-Sans-Mono -pointsize 10 "${lines[@]}" -append \
  "$steps/text.png"
convert docs/sample.bmp -filter point -resize 600% "$steps/bitmap.png"
convert -background white -gravity center "$steps/bitmap.png" -size 32x1 xc:white "$steps/text.png" \
  +append -bordercolor white -border 12 -strip docs/conversion.png
echo "screenshots: wrote docs/conversion.png"

# The pictures of tessark's looks on photographs, from the native build.
scripts/look-shots.sh

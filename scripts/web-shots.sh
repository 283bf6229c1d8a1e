#!/usr/bin/env bash
# The README's screenshots of the web page in use, in light and in dark
# page colours: scikit-image's astronaut in dithered half blocks at 256
# colours, written to docs/web-page-light.png and docs/web-page-dark.png.
# Builds the web preset first; installs what it needs (the web and docs
# groups) with scripts/install-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh web
scripts/install-deps.sh docs
if [ ! -f build/web/build.ninja ]; then cmake --preset web >/dev/null; fi
cmake --build --preset web
node web/page_shots.js build/web/tessark.html \
  /usr/lib/python3/dist-packages/skimage/data/astronaut.png docs 900 760

#!/usr/bin/env bash
# The one test command: installs what is missing, configures and builds the
# native, sanitizer, Windows and web builds, and runs every test of each:
# the web page's in node and Chromium against the native tool, the Windows
# ones under wine, in the tests' prefix (build/windows/wine-prefix,
# see scripts/wine-env.sh) on an Xvfb display that this script starts and
# stops. A second run only rebuilds what changed.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh all

jobs=$(nproc)
for preset in native sanitize windows web; do
  echo "== build $preset"
  # Not only when there is no cache: a configure that failed or was
  # interrupted leaves a cache but no build.ninja, which never builds.
  if [ ! -f "build/$preset/build.ninja" ]; then
    cmake --preset "$preset" >/dev/null
  fi
  cmake --build --preset "$preset" -j "$jobs"
done

echo "== test native"
ctest --preset native -j "$jobs"

echo "== test sanitize"
ctest --preset sanitize -j "$jobs"

echo "== test web (node, Chromium)"
ctest --preset web -j "$jobs"

echo "== test windows (wine)"
source scripts/wine-env.sh
wine_env_init
trap wine_env_down EXIT
wine_display_up
wine_services_up
ctest --preset windows -j "$(( jobs < 8 ? jobs : 8 ))"
echo "== all tests passed"

#!/usr/bin/env bash
# The legibility of every look of tessark and of its peers (jp2a, chafa) on
# scikit-image's sample photographs, by the measure of bench/legibility.py:
# prints the table and writes it to docs/legibility.md. Run by
# scripts/bench.sh; needs the docs group of scripts/install-deps.sh.
#   bench/legibility.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/native}"
scripts/install-deps.sh docs
if [ ! -x "$build/bin/tessark" ]; then
  if [ ! -f build/native/build.ninja ]; then cmake --preset native >/dev/null; fi
  cmake --build --preset native -j "$(nproc)" --target tessark
  build=build/native
fi
/usr/bin/python3 bench/legibility_table.py "$build/bin/tessark" docs/legibility.md
/usr/bin/python3 bench/looks_speed.py "$build/bin/tessark"

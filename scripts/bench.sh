#!/usr/bin/env bash
# The bench command: builds the native preset and runs every benchmark in
# bench/, each printing its figures and its ratios to a baseline measured in
# the same run. Arguments are passed to each Google Benchmark program (for
# instance --benchmark_filter=Render). Not part of the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh all
if [ ! -f build/native/build.ninja ]; then cmake --preset native >/dev/null; fi
cmake --build --preset native -j "$(nproc)"
for bench in build/native/bin/*_bench; do
  echo "== $(basename "$bench")"
  "$bench" --benchmark_color=false "$@"
done
for script in bench/*.sh; do
  [ -x "$script" ] || continue
  echo "== $script"
  "$script"
done

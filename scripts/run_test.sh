#!/usr/bin/env bash
# ./run on a build tree that a failed or interrupted configure left behind,
# with a cache but no build.ninja: it must configure again and build, not
# fail on the missing build.ninja for ever.
#   scripts/run_test.sh SOURCE-DIR WORK-DIR
set -euo pipefail
root=$1
work=$2
rm -rf "$work"
mkdir -p "$work/tool"
: >"$work/tool/CMakeCache.txt"
version=$(TESSARK_RUN_BUILD="$work" CMAKE_BUILD_PARALLEL_LEVEL=4 "$root/run" --version)
if [ "${version%% *}" != tessark ] || [ ! -f "$work/tool/build.ninja" ]; then
  echo "run_test: ./run --version printed '$version'" >&2
  exit 1
fi
rm -rf "$work"

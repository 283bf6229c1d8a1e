#!/usr/bin/env bash
# The Debian package of the command-line tool, in one command, on a fresh
# Debian 12 machine as root (or with sudo): installs what is missing of the
# tool's group and of packaging's (scripts/install-deps.sh package, apt's
# output in build/package/install.log), builds
# the tool with its manual page and completions (preset tool, in a build
# tree of its own), makes the package with cpack and prints its path.
#   scripts/package.sh                  build/package/package/tessark_*.deb
# Environment: TESSARK_PACKAGE_BUILD, the build tree (default build/package);
# TESSARK_MAINTAINER, the package's Maintainer ("Name <address>"; else
# DEBFULLNAME and DEBEMAIL, else the project's own address).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${TESSARK_PACKAGE_BUILD:-$root/build/package}"

# Quietly, as ./run installs: a line for the group, apt's output in a log.
"$root/scripts/install-deps.sh" --log "$dir/install.log" package >&2

mkdir -p "$dir"
log="$dir/package.log"
: >"$log"
# step WHAT COMMAND...: one line saying what, the command's output to the
# log, and its last lines and the log's name when it fails.
step() {
  local what=$1
  shift
  echo "package: $what" >&2
  if ! "$@" >>"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "package: $what failed; the whole log is $log" >&2
    exit 1
  fi
}

configure=(cmake --preset tool -S "$root" -B "$dir")
if [ -n "${TESSARK_MAINTAINER:-}" ]; then
  configure+=("-DTESSARK_MAINTAINER=$TESSARK_MAINTAINER")
fi
# Configured again each time (quick), so that a changed maintainer counts.
step "configuring the build in $dir" "${configure[@]}"
step "building the tool, its manual page and completions" cmake --build "$dir"
rm -rf "$dir/package"
step "making the Debian package" cpack -G DEB --config "$dir/CPackConfig.cmake" -B "$dir/package"

debs=("$dir"/package/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "package: cpack made no single package in $dir/package; see $log" >&2
  exit 1
fi
echo "${debs[0]}"

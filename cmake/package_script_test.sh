#!/usr/bin/env bash
# scripts/package.sh, the package in one command, into a build tree of its
# own: it prints the path of one package and nothing else on standard
# output, says each step in one line on standard error, and the package it
# makes passes every check of package_deb_test.sh, with the maintainer it was
# given. Then where the maintainer comes from when none is given: DEBFULLNAME
# and DEBEMAIL, else the project's own address (a configure alone each).
#   package_script_test.sh SOURCE_DIR SAMPLE.bmp VERSION "LOADED_SONAMES"
set -euo pipefail
src=$1
sample=$2
version=$3
loaded=$4
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

maintainer="Ann Example <ann@example.net>"
if ! TESSARK_PACKAGE_BUILD="$work/build" TESSARK_MAINTAINER="$maintainer" \
  "$src/scripts/package.sh" >"$work/out" 2>"$work/err"; then
  cat "$work/err" >&2
  echo "FAIL: scripts/package.sh failed" >&2
  exit 1
fi
cat "$work/err"
[ "$(wc -l <"$work/out")" -eq 1 ] || fail "package.sh printed '$(cat "$work/out")', not one path"
deb=$(cat "$work/out")
[ -f "$deb" ] && [[ $deb == "$work/build/package/tessark_${version}_"*.deb ]] ||
  fail "package.sh printed $deb, which is no package in its build tree"
grep -v '^package: \|^install-deps: ' "$work/err" && fail "package.sh said more than its steps"
"$src/cmake/package_deb_test.sh" "$work/build" "$sample" "$version" "$loaded" "$maintainer" ||
  fail "the package of scripts/package.sh fails the package checks"

# DEBFULLNAME DEBEMAIL|the Maintainer configured
cases=(
  "Bo Builder|bo@example.net|Bo Builder <bo@example.net>"
  "|Cy Coder <cy@example.net>|Cy Coder <cy@example.net>"
  "|dee@example.net|Tessark maintainers <maintainers@users.noreply.c-seed-794a2e18.example>"
  "||Tessark maintainers <maintainers@users.noreply.c-seed-794a2e18.example>"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name email expected <<<"$case"
  rm -rf "$work/configure"
  DEBFULLNAME="$name" DEBEMAIL="$email" cmake --preset tool -S "$src" -B "$work/configure" \
    >/dev/null 2>&1 || fail "configuring with DEBEMAIL='$email' failed"
  got=$(sed -n 's/^TESSARK_MAINTAINER:STRING=//p' "$work/configure/CMakeCache.txt")
  [ "$got" = "$expected" ] || fail "DEBFULLNAME='$name' DEBEMAIL='$email' gives '$got', not '$expected'"
done

[ "$failures" -eq 0 ] || exit 1
echo "scripts/package.sh makes a package that passes the package checks"

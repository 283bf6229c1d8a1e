#!/usr/bin/env bash
# Builds the page's Debian package with cpack, unpacks it with dpkg-deb -x
# into a throwaway folder and checks it: architecture all, no Depends, the
# page that the build made (and the tests opened) in /usr/share/tessark,
# its copyright and changelog, and lintian reporting no errors.
#   package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
for tool in cpack dpkg-deb lintian; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack -G DEB" >&2
  exit 1
fi
deb=$work/out/tessark-web_${version}_all.deb
[ -f "$deb" ] || { echo "FAIL: cpack made $(ls "$work/out")" >&2; exit 1; }
echo "package: $(basename "$deb")"

[ "$(dpkg-deb -f "$deb" Architecture)" = all ] || fail "Architecture is $(dpkg-deb -f "$deb" Architecture)"
[ "$(dpkg-deb -f "$deb" Package)" = tessark-web ] || fail "Package is $(dpkg-deb -f "$deb" Package)"
[ -z "$(dpkg-deb -f "$deb" Depends)" ] || fail "Depends: $(dpkg-deb -f "$deb" Depends)"
root=$work/root
dpkg-deb -x "$deb" "$root"
cmp -s "$root/usr/share/tessark/tessark.html" "$build/tessark.html" ||
  fail "usr/share/tessark/tessark.html is not the page that the build made"
for file in usr/share/doc/tessark-web/copyright usr/share/doc/tessark-web/changelog.gz; do
  [ -s "$root/$file" ] || fail "$file is missing"
done
grep -q "MIT" "$root/usr/share/doc/tessark-web/copyright" || fail "the copyright names no MIT licence"
unexpected=$(cd "$root" && find . -type f | grep -v -e '^./usr/share/tessark/tessark.html$' \
  -e '^./usr/share/doc/tessark-web/' || true)
[ -z "$unexpected" ] || fail "unexpected files: $unexpected"

if ! lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1; then
  cat "$work/lintian.log" >&2
  fail "lintian reports errors"
else
  sed 's/^/lintian: /' "$work/lintian.log"
fi
[ "$failures" -eq 0 ] || exit 1
echo "the page's package unpacks with the page in its place"

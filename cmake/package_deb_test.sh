#!/usr/bin/env bash
# Builds the Debian package of a native build with cpack, unpacks it with
# dpkg-deb -x into a throwaway folder and runs the unpacked tessark there:
# its version, one conversion (the same bytes as the build's own tessark),
# the files in their standard places, a stripped binary, Depends naming the
# package of every shared library that the binary links (from its own
# NEEDED entries) and of every library it loads when a picture needs one
# (LOADED_SONAMES, from the build), the maintainer that the build was given,
# Debian's hardening in the binary (bound at start, read-only relocations,
# position-independent, fortified calls, stack protectors), and lintian
# reporting nothing at all, not even its informational tags.
#   package_deb_test.sh BUILD_DIR SAMPLE.bmp VERSION "LOADED_SONAMES" "MAINTAINER" [HARDENED]
# HARDENED 0 (a build without the hardening flags, or a Debug build, which
# cannot fortify) skips the hardening checks and lintian's tags of them.
set -euo pipefail
build=$1
sample=$2
version=$3
loaded=${4:-}
maintainer=${5:-}
hardened=${6:-1}
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
for tool in cpack dpkg-deb dpkg-shlibdeps file readelf lintian; do
  if ! command -v "$tool" >/dev/null; then
    echo "FAIL: $tool is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  echo "FAIL: cpack -G DEB" >&2
  exit 1
fi
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || {
  echo "FAIL: cpack made ${debs[*]}" >&2
  exit 1
}
deb=${debs[0]}
echo "package: $(basename "$deb")"

root=$work/root
dpkg-deb -x "$deb" "$root"
tool=$root/usr/bin/tessark

[ "$("$tool" --version)" = "tessark $version" ] || fail "unpacked --version says '$("$tool" --version)'"
cp "$sample" "$work/picture.bmp"
(cd "$work" && "$tool" picture.bmp) || fail "the unpacked tessark failed to convert"
"$build/bin/tessark" -o "$work/expected.txt" "$sample"
cmp -s "$work/picture.txt" "$work/expected.txt" ||
  fail "the unpacked tessark wrote other bytes than the build's"

for file in usr/share/man/man1/tessark.1.gz usr/share/doc/tessark/copyright \
  usr/share/doc/tessark/changelog.gz usr/share/bash-completion/completions/tessark \
  usr/share/zsh/vendor-completions/_tessark usr/share/fish/vendor_completions.d/tessark.fish; do
  [ -s "$root/$file" ] || fail "$file is missing"
done
gzip -t "$root/usr/share/man/man1/tessark.1.gz" || fail "the manual page is not gzipped"
grep -q "MIT" "$root/usr/share/doc/tessark/copyright" || fail "the copyright names no MIT licence"
if grep -q '\.symtab' <<<"$(readelf -S "$tool")"; then fail "usr/bin/tessark is not stripped"; fi

# Depends against the binary's own NEEDED entries: each library's package,
# found through the file that the library loader resolves it to.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# The package names alone, one a line: "libc6 (>= 2.34), a | b" gives libc6, a, b.
depend_names=$(sed 's/ *([^)]*)//g; s/ *[,|] */\n/g' <<<"$depends")
needed=$(readelf -d "$tool" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || fail "readelf found no NEEDED entries"
arch=$(dpkg --print-architecture)
[ -n "$loaded" ] || fail "the build names no library loaded on first need"
for soname in $needed $loaded; do
  # A library is "soname => path"; the loader itself, when NEEDED (for
  # __tls_get_addr and _dl_find_object of a statically linked C++ runtime),
  # is its path alone. A library loaded on first need is found in the
  # loader's cache.
  path=$(ldd "$tool" | awk -v s="$soname" '$1 == s && $2 == "=>" { print $3 }
    $2 != "=>" && substr($1, length($1) - length(s)) == "/" s { print $1 }')
  if [ -z "$path" ]; then
    path=$(ldconfig -p | awk -v s="$soname" -v m="/$(gcc -dumpmachine)/" \
      '$1 == s && index($NF, m) && !found { print $NF; found = 1 }')
  fi
  if [ -z "$path" ]; then
    fail "ldd does not resolve $soname"
    continue
  fi
  owner=""
  for candidate in "$path" "$(readlink -f "$path")" "${path#/usr}" "/usr${path}"; do
    owner=$({ dpkg -S "$candidate" 2>/dev/null || true; } |
      sed -n "s/^\([^:,]*\):$arch[:,].*/\1/p;s/^\([^:,]*\): .*/\1/p" | head -n 1)
    [ -n "$owner" ] && break
  done
  if [ -z "$owner" ]; then
    fail "no package owns $path ($soname)"
  elif ! grep -qxF -- "$owner" <<<"$depend_names"; then
    fail "Depends does not name $owner, the package of $soname"
  else
    echo "depends on $soname: $owner"
  fi
done

[ -n "$maintainer" ] || fail "the build names no maintainer"
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$maintainer" ] ||
  fail "Maintainer is '$(dpkg-deb -f "$deb" Maintainer)', not '$maintainer'"
zcat "$root/usr/share/doc/tessark/changelog.gz" | grep -qF -- " -- $maintainer  " ||
  fail "the changelog is not signed by $maintainer"

# The hardening, read from the stripped binary itself.
if [ "$hardened" = 1 ]; then
  dynamic=$(readelf -d "$tool")
  grep -q 'FLAGS.*BIND_NOW\|FLAGS_1.*NOW' <<<"$dynamic" || fail "tessark is not bound at start (-z now)"
  grep -q 'GNU_RELRO' <<<"$(readelf -lW "$tool")" || fail "tessark has no RELRO segment (-z relro)"
  grep -q 'Position-Independent Executable' <<<"$(readelf -h "$tool")" || fail "tessark is no PIE"
  imports=$(readelf --dyn-syms --wide "$tool")
  grep -q ' __stack_chk_fail' <<<"$imports" || fail "tessark has no stack protector"
  grep -q ' __[a-z]*_chk\b' <<<"$(grep -v __stack_chk_fail <<<"$imports")" ||
    fail "tessark calls no fortified function (_FORTIFY_SOURCE)"
fi

# lintian with its informational tags, which name missing hardening
# (hardening-no-bindnow, hardening-no-fortify-functions): nothing at all.
# Its note that it runs as root is no finding.
lintian --display-info "$deb" >"$work/lintian.log" 2>&1 || true
findings=$(grep -v 'running with root privileges is not recommended' "$work/lintian.log" || true)
if [ "$hardened" != 1 ]; then
  findings=$(grep -v ': hardening-no-' <<<"$findings" || true)
fi
if [ -n "$findings" ]; then
  echo "$findings" >&2
  fail "lintian reports findings"
else
  echo "lintian --display-info: no findings"
fi

[ "$failures" -eq 0 ] || exit 1
echo "the package unpacks and converts"

#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Tessark
# needs, and the zh_CN.UTF-8 locale that Wine needs for code page 936 file
# names. Does nothing when all of it is already present, so a second run is
# quick. Needs root (or sudo) only when something is missing.
set -euo pipefail

native_pkgs=(
  build-essential cmake ninja-build pkg-config git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev llvm
  libcli11-dev
  libjpeg62-turbo-dev libspng-dev libwebp-dev libgif-dev libtiff-dev
  valgrind time
)
# The decoders that the picture formats are measured against (bench/).
bench_pkgs=(
  libjpeg-turbo-progs netpbm webp
)
windows_pkgs=(
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  wine wine32:i386 xvfb xauth x11-utils
  locales fonts-wqy-zenhei fonts-wine
  icoutils imagemagick
)

missing=()
for p in "${native_pkgs[@]}" "${windows_pkgs[@]}" "${bench_pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed'; then
    missing+=("$p")
  fi
done

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Wine maps file names through the C library's locale; without a generated
# zh_CN.UTF-8 it garbles every non-ASCII name.
if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
  echo "install-deps: generating the zh_CN.UTF-8 locale"
  $sudo localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi

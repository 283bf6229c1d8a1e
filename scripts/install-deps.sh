#!/usr/bin/env bash
# Installs the Debian packages that Tessark needs, one group at a time, and
# says first what it will install and roughly how much that is. Does
# nothing when all of it is already present, so a second run is quick.
# Needs root (or sudo) only when something is missing.
#
#   scripts/install-deps.sh tool     the command-line tool (./run FILE...)
#   scripts/install-deps.sh dialog   the tool and Tessark.exe under Wine (./run)
#   scripts/install-deps.sh package  the tool and what its Debian package is
#                                    made with (scripts/package.sh)
#   scripts/install-deps.sh web      the tool and the web page (preset web:
#                                    emscripten, node and Chromium for its tests)
#   scripts/install-deps.sh          everything: the tests, the sanitizer,
#                                    Windows and web builds, benchmarks, packaging
#                                    (scripts/test.sh)
#   scripts/install-deps.sh docs     everything, and what the README's
#                                    pictures of the looks are made with
#                                    (scripts/look-shots.sh)
#   scripts/install-deps.sh --log FILE GROUP
#                                    quietly, as ./run does: one line per
#                                    group to install (what, how much), one
#                                    progress line while apt works (on a
#                                    terminal), apt's own output in FILE,
#                                    which a failure names
set -euo pipefail

log=""
if [ "${1:-}" = --log ]; then
  log=${2:?"install-deps: --log needs a file"}
  shift 2
fi

# The command-line tool: the compiler, CMake, Ninja, pkg-config, CLI11 and
# the picture codec libraries.
tool_pkgs=(
  build-essential cmake ninja-build pkg-config
  libcli11-dev
  libjpeg62-turbo-dev libspng-dev libwebp-dev libgif-dev libtiff-dev
)
# The Debian package: cpack's dependency step runs file on each binary and
# dpkg-shlibdeps (dpkg-dev, which build-essential brings already).
package_pkgs=(
  file dpkg-dev
)
# Tessark.exe, cross-built and run under Wine (32-bit, so with i386), with a
# Chinese font and the zh_CN.UTF-8 locale; xdpyinfo tells ./run whether a
# display answers.
dialog_pkgs=(
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686
  wine wine32:i386 x11-utils
  locales fonts-wqy-zenhei fonts-wine
)
# The web page: emscripten (3.1.6, with its prebuilt system libraries, so it
# builds offline; it brings node, which runs the page's script in its
# tests) and Chromium, which opens the page in the tests; the page's test
# pictures are made with cjpeg, cwebp and ImageMagick, and its package is
# checked by lintian.
web_pkgs=(
  emscripten chromium
  libjpeg-turbo-progs webp imagemagick lintian
)
# The tests of all three builds, the benchmarks and the package checks
# (cpack's Debian packages need file; zsh and fish run the completions;
# the HTML pages are opened in headless Chromium and their screenshots read
# with PIL; djpeg, pngtopnm and dwebp are what bench/decoder_peers.sh times
# against; the legibility measure's tests draw text in DejaVu Sans Mono with
# numpy and PIL).
test_pkgs=(
  git googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev llvm
  valgrind time
  xvfb xauth icoutils imagemagick
  file lintian zsh fish
  chromium python3-pil python3-numpy fonts-dejavu-core
  libjpeg-turbo-progs netpbm webp
)
# The README's pictures of the looks and the legibility table
# (bench/legibility.sh): the photographs (scikit-image's samples) and the
# peers they are compared with.
docs_pkgs=(
  python3-skimage jp2a chafa
)

# What each group adds on top of the groups before it, as apt-get reported
# it on a fresh Debian 12 (minbase): to download, and on disk. The Wine
# prefix that the dialog program's first start makes takes 0.6 GB more.
declare -A group_cost=(
  [tool]="about 110 MB to download, 420 MB on disk"
  [package]="about 0.5 MB to download, 9 MB on disk"
  [dialog]="about 270 MB to download, 1.4 GB on disk"
  [web]="emscripten: about 110 MB to download, 840 MB on disk, node besides where it is missing; Chromium: 120 MB and 425 MB"
  [test]="about 260 MB to download, 1.1 GB on disk (Chromium alone: 120 MB and 425 MB)"
  [docs]="about 115 MB to download, 600 MB on disk"
)
declare -A group_what=(
  [tool]="the command-line tool"
  [package]="the Debian package"
  [dialog]="the dialog program under Wine"
  [web]="the web page"
  [test]="the tests"
  [docs]="the pictures of the looks"
)

case "${1:-all}" in
  tool) groups=(tool) ;;
  dialog) groups=(tool dialog) ;;
  package) groups=(tool package) ;;
  web) groups=(tool web) ;;
  all) groups=(tool package dialog web test) ;;
  docs) groups=(tool package dialog web test docs) ;;
  *)
    echo "usage: scripts/install-deps.sh [tool|dialog|package|web|all|docs]" >&2
    exit 2
    ;;
esac

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q '^install ok installed'
}

missing=()
for group in "${groups[@]}"; do
  declare -n pkgs="${group}_pkgs"
  group_missing=()
  for p in "${pkgs[@]}"; do
    installed "$p" || group_missing+=("$p")
  done
  if [ ${#group_missing[@]} -gt 0 ] && [ -n "$log" ]; then
    count=${#group_missing[@]}
    echo "install-deps: installing ${group_what[$group]}: $count package$([ "$count" -gt 1 ] && echo s) and what they need (on a fresh Debian 12 ${group_cost[$group]})"
    missing+=("${group_missing[@]}")
  elif [ ${#group_missing[@]} -gt 0 ]; then
    echo "install-deps: ${group_what[$group]} needs ${group_missing[*]}"
    echo "install-deps:   (the whole group with what it needs, on a fresh Debian 12: ${group_cost[$group]})"
    missing+=("${group_missing[@]}")
  fi
  unset -n pkgs
done

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

# show_progress [WHAT]: reads apt's status lines (APT::Status-Fd: "dlstatus:1:25.2:
# Retrieving file 1 of 3", "pmstatus:file:40:Unpacking file (amd64)") and
# redraws one line with them on standard error, a terminal, cut to its width.
show_progress() {
  local kind item percent text columns
  columns=$(stty size <&2 2>/dev/null | cut -d' ' -f2) || true
  [[ $columns =~ ^[0-9]+$ ]] && [ "$columns" -gt 20 ] || columns=80
  while IFS=: read -r kind item percent text; do
    case $kind in
      dlstatus) kind=downloading ;;
      pmstatus) kind=installing ;;
      *) continue ;;
    esac
    printf '\r\033[K%.*s' "$((columns - 1))" \
      "install-deps: ${1:-$kind} ${percent%%.*}% ($text)" >&2
  done
}

# quietly WHAT LABEL COMMAND...: the command's output to the log; on a
# terminal, apt's progress on one line (LABEL, else downloading or
# installing), cleared when it ends; on failure, the end of the log and its
# name.
quietly() {
  local what=$1 label=$2 status=0
  shift 2
  echo "== $*" >>"$log"
  if [ -t 2 ]; then
    # fd 3 is the pipe to the progress line; apt's own output goes to the log.
    "$@" -o APT::Status-Fd=3 3>&1 >>"$log" 2>&1 | show_progress "$label" || status=$?
    printf '\r\033[K' >&2
  else
    "$@" >>"$log" 2>&1 || status=$?
  fi
  if [ "$status" -ne 0 ]; then
    tail -n 20 "$log" >&2
    echo "install-deps: $what failed (apt-get exit status $status); apt's whole output is in $log" >&2
    exit 1
  fi
}

# run_logged COMMAND...: the command's output to the log (quiet mode), or
# as it comes.
run_logged() {
  if [ -z "$log" ]; then
    "$@"
    return
  fi
  mkdir -p "$(dirname "$log")"
  if ! "$@" >>"$log" 2>&1; then
    tail -n 20 "$log" >&2
    echo "install-deps: $* failed; its output is in $log" >&2
    exit 1
  fi
}

# The log is begun anew only by a run that installs something, so that it
# keeps the last install's output.
if [ -n "$log" ] && [ ${#missing[@]} -gt 0 ]; then
  mkdir -p "$(dirname "$log")"
  : >"$log"
fi

if [ ${#missing[@]} -gt 0 ]; then
  started=$SECONDS
  if [[ " ${missing[*]} " == *":i386 "* ]] &&
    ! dpkg --print-foreign-architectures | grep -qx i386; then
    run_logged $sudo dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  if [ -n "$log" ]; then
    echo "== installing ${missing[*]}" >>"$log"
    quietly "reading the package lists" "reading the package lists" $sudo apt-get update -q
    quietly "installing" "" $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
    echo "install-deps: installed in $((SECONDS - started)) s; apt's output is in $log"
  else
    $sudo apt-get update -q
    $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
fi

# Wine maps file names through the C library's locale; without a generated
# zh_CN.UTF-8 it garbles every non-ASCII name.
if [[ " ${groups[*]} " == *" dialog "* ]] && ! grep -qix 'zh_CN.utf8' <<<"$(locale -a 2>/dev/null)"; then
  echo "install-deps: generating the zh_CN.UTF-8 locale"
  run_logged $sudo localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
fi

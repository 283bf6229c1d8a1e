#!/usr/bin/env bash
# ./run as a user meets it, in a build tree of the test's own, with apt-get
# and dpkg-query stood in for (nothing is installed for real):
# - a first run installs quietly: a line per group, apt's output in the log
#   only (on a terminal one progress line, redrawn), a failure naming the
#   log; then one line while it builds, on a build tree that a failed or
#   interrupted configure left behind (a cache but no build.ninja);
# - the tool names what it wrote; standard input converts when it is a pipe
#   or a file with data, never /dev/null, an empty file or a closed one;
# - a display that does not answer installs nothing.
#   scripts/run_test.sh SOURCE-DIR WORK-DIR
set -euo pipefail
root=$1
work=$2
rm -rf "$work"
mkdir -p "$work/tool" "$work/fake" "$work/pics"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# dpkg-query: the packages in $FAKE_MISSING are not installed. apt-get: says
# what it was asked in $work/apt-calls, prints as apt does, gives status lines
# to the descriptor of APT::Status-Fd, fails when $FAKE_APT_FAIL is set.
cat >"$work/fake/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
package=${!#}
[[ " ${FAKE_MISSING:-} " == *" $package "* ]] && exit 1
printf 'install ok installed'
FAKE
cat >"$work/fake/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "apt-get $*" >>"$FAKE_APT_CALLS"
status_fd=""
for arg in "$@"; do [[ $arg == APT::Status-Fd=* ]] && status_fd=${arg#*=}; done
echo "Reading package lists... Done"
echo "Unpacking something (1.0)"
if [ -n "$status_fd" ]; then
  echo "dlstatus:1:50.0:Retrieving file 1 of 2" >&"$status_fd"
  echo "pmstatus:libspng-dev:40.0:Unpacking libspng-dev (amd64)" >&"$status_fd"
fi
if [ -n "${FAKE_APT_FAIL:-}" ]; then
  echo "E: Unable to locate package libspng-dev" >&2
  exit 100
fi
FAKE
chmod +x "$work/fake/dpkg-query" "$work/fake/apt-get"
export FAKE_APT_CALLS="$work/apt-calls"
: >"$FAKE_APT_CALLS"

# run_run [ENV=VALUE...] -- ARGS...: ./run with the fakes first on PATH,
# standard output and error to $work/out and $work/err; its status in $status.
run_run() {
  local env=()
  while [ "$1" != -- ]; do env+=("$1"); shift; done
  shift
  status=0
  env PATH="$work/fake:$PATH" TESSARK_RUN_BUILD="$work" CMAKE_BUILD_PARALLEL_LEVEL=4 \
    "${env[@]}" "$root/run" "$@" >"$work/out" 2>"$work/err" || status=$?
}
expect_err() {  # a line that standard error must hold, as a grep pattern
  grep -q -- "$1" "$work/err" || fail "$2: stderr lacks '$1':"$'\n'"$(cat "$work/err")"
}

# A failing install names its log and builds nothing.
run_run FAKE_MISSING=libspng-dev FAKE_APT_FAIL=1 -- --version
[ "$status" -eq 1 ] || fail "a failed install gives status $status"
expect_err "apt's whole output is in $work/install.log" "a failed install"
grep -q 'Unable to locate' "$work/install.log" || fail "the log lacks apt's error"
[ ! -f "$work/tool/build.ninja" ] || fail "a failed install went on to build"

# A first run: one line for the group, apt's output only in the log, one
# line while it builds, then the tool's answer; on the left-behind cache.
: >"$work/tool/CMakeCache.txt"
run_run FAKE_MISSING=libspng-dev -- --version
[ "$status" -eq 0 ] || fail "./run --version gives status $status"
version=$(cat "$work/out")
[ "${version%% *}" = tessark ] && [ -f "$work/tool/build.ninja" ] ||
  fail "./run --version printed '$version'"
expected_lines=(
  "^install-deps: installing the command-line tool: 1 package and what they need (on a fresh Debian 12 about"
  "^install-deps: installed in [0-9]* s; apt's output is in $work/install.log$"
  "^run: building the tool in .*tool (the first time takes a minute or so)$"
)
[ "$(wc -l <"$work/err")" -eq ${#expected_lines[@]} ] ||
  fail "a first run says more than ${#expected_lines[@]} lines:"$'\n'"$(cat "$work/err")"
for i in "${!expected_lines[@]}"; do
  sed -n "$((i + 1))p" "$work/err" | grep -q -- "${expected_lines[$i]}" ||
    fail "line $((i + 1)) of a first run is not '${expected_lines[$i]}':"$'\n'"$(cat "$work/err")"
done
grep -q 'Unpacking something' "$work/install.log" || fail "apt's output is not in the log"
grep -q 'install -y -q --no-install-recommends libspng-dev' "$FAKE_APT_CALLS" ||
  fail "apt-get was not asked for libspng-dev: $(cat "$FAKE_APT_CALLS")"

# On a terminal, apt's progress is one line redrawn and cleared at the end.
script -qec "env PATH='$work/fake:$PATH' FAKE_MISSING=libspng-dev TESSARK_RUN_BUILD='$work' \
  '$root/run' --version" /dev/null >"$work/terminal" 2>&1 || fail "./run on a terminal failed"
for progress in "reading the package lists 50% (Retrieving file 1 of 2)" \
  "downloading 50% (Retrieving file 1 of 2)" "installing 40% (Unpacking libspng-dev (amd64))"; do
  grep -qF $'\r\033[Kinstall-deps: '"$progress" "$work/terminal" ||
    fail "no progress line '$progress' on a terminal: $(cat -v "$work/terminal")"
done
if grep -q 'Unpacking something' "$work/terminal"; then fail "apt's output reached the terminal"; fi

# The conversion names what it wrote; standard input converts when it holds
# a picture, and otherwise the dialog is meant (here: no display).
cp "$root/docs/sample.bmp" "$work/pics/sample.bmp"
: >"$work/pics/empty"
"$work/tool/bin/tessark" -o "$work/expected.txt" "$work/pics/sample.bmp"
run_run -- "$work/pics/sample.bmp"
[ "$status" -eq 0 ] && [ "$(cat "$work/err")" = "tessark: wrote $work/pics/sample.txt" ] ||
  fail "./run FILE said '$(cat "$work/err")' (status $status)"
cmp -s "$work/pics/sample.txt" "$work/expected.txt" || fail "./run FILE wrote other bytes"
# A run that installs nothing keeps the last install's log.
grep -q 'Unpacking something' "$work/install.log" || fail "a run with nothing to install emptied the log"
for input in file pipe; do
  if [ $input = file ]; then
    run_run -- <"$work/pics/sample.bmp"
  else
    run_run -- < <(cat "$work/pics/sample.bmp")
  fi
  [ "$status" -eq 0 ] && cmp -s "$work/out" "$work/expected.txt" ||
    fail "./run with a picture on standard input ($input): status $status, $(cat "$work/err")"
done
for input in /dev/null "$work/pics/empty" closed; do
  if [ "$input" = closed ]; then
    run_run -- <&-
  else
    run_run -- <"$input"
  fi
  [ "$status" -eq 1 ] || fail "./run < $input gives status $status"
  expect_err "DISPLAY is not set" "./run < $input"
done

# A display with no server behind it: said so before anything is installed,
# also where xdpyinfo (x11-utils, of the dialog group) is not there yet.
mkdir "$work/bin-without-xdpyinfo"
for dir in /usr/local/bin /usr/bin; do
  for f in "$dir"/*; do
    [ "${f##*/}" = xdpyinfo ] || ln -sf "$f" "$work/bin-without-xdpyinfo/${f##*/}"
  done
done
: >"$FAKE_APT_CALLS"
for display in :93 localhost:93 unix:93.0; do
  for path in "$PATH" "$work/bin-without-xdpyinfo"; do
    status=0
    env PATH="$work/fake:$path" TESSARK_RUN_BUILD="$work" FAKE_MISSING=wine DISPLAY=$display \
      "$root/run" </dev/null >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq 1 ] || fail "DISPLAY=$display gives status $status"
    expect_err "DISPLAY is $display, which cannot be opened" "DISPLAY=$display"
  done
done
[ ! -s "$FAKE_APT_CALLS" ] || fail "apt-get ran for a display that does not answer"

[ "$failures" -eq 0 ] || exit 1
rm -rf "$work"
echo "./run installs quietly, builds, converts and hands over as it should"

#!/usr/bin/env bash
# The generated completions, run in their shells: every long option that
# `tessark --help` lists completes, values that are paths complete to
# files, other values to nothing. zsh and fish are checked where they are
# installed (the test group of scripts/install-deps.sh has them) and said
# to be skipped where not.
#   completions_test.sh TESSARK COMPLETIONS_DIR
set -euo pipefail
tessark=$1
dir=$2
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
touch "$work/cat.bmp" "$work/dog.bmp"
cd "$work"

mapfile -t long_options < <("$tessark" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
[ ${#long_options[@]} -ge 5 ] || fail "tessark --help lists only ${#long_options[@]} long options"

# bash: COMPREPLY for the words given, one per line.
bash_complete() {
  bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _tessark
           printf "%s\n" "${COMPREPLY[@]}"' _ "$dir/tessark.bash" tessark "$@"
}
for option in "${long_options[@]}"; do
  # Matched from a here-string, not a pipe: grep -q may leave a pipe before
  # the writer is done, and pipefail would count the writer's SIGPIPE.
  grep -qx -- "$option" <<<"$(bash_complete "$option")" || fail "bash does not complete $option"
done
[ "$(bash_complete --wid)" = "--width" ] || fail "bash: --wid gives '$(bash_complete --wid)'"
[ "$(bash_complete -o c)" = "cat.bmp" ] || fail "bash: -o c gives '$(bash_complete -o c)'"
[ -z "$(bash_complete --width '')" ] || fail "bash offers values for --width"
[ "$(bash_complete x.bmp d)" = "dog.bmp" ] || fail "bash: FILE d gives '$(bash_complete x.bmp d)'"
# --color's value is optional and only ever joined (--color=auto): the word
# after a bare --color is a FILE.
[ "$(bash_complete --color d)" = "dog.bmp" ] || fail "bash: --color d gives '$(bash_complete --color d)'"
# The values of the options that take a few words: the words as bash hands
# them over ("=" a word of its own, as COMP_WORDBREAKS has it by default, or
# joined when it has not), then what must be offered, one per line.
choice_cases=(
  "--color =|always auto never"
  "--color = au|auto"
  "--colour = n|never"
  "--color=a|--color=always --color=auto"
  "--color-mode b|blocks"
  "--color-mode|blocks cells chars symbols"
  "--color-mode = c|cells chars"
  "--background d|dark"
  "--colors 2|24bit 256"
  "--colours=1|--colours=16"
  "--width = 1|"
)
for case in "${choice_cases[@]}"; do
  read -r -a words <<<"${case%%|*}"
  if [ "${words[-1]}" = "--color-mode" ]; then words+=(""); fi  # the value's word, still empty
  expected=$(tr ' ' '\n' <<<"${case#*|}")
  got=$(bash_complete "${words[@]}")
  [ "$got" = "$expected" ] || fail "bash: ${case%%|*} gives '$got', not '${case#*|}'"
done

if command -v fish >/dev/null; then
  fish_complete() { fish -c "source $dir/tessark.fish; complete -C '$1'" | cut -f1; }
  fish -n "$dir/tessark.fish" || fail "fish cannot read tessark.fish"
  for option in "${long_options[@]}"; do
    grep -qx -- "$option" <<<"$(fish_complete "tessark $option")" ||
      fail "fish does not complete $option"
  done
  [ "$(fish_complete 'tessark -o c')" = "cat.bmp" ] || fail "fish: -o c"
  [ -z "$(fish_complete 'tessark --width ')" ] || fail "fish offers values for --width"
  [ "$(fish_complete 'tessark --color d')" = "dog.bmp" ] || fail "fish: --color d"
  fish_cases=(
    "tessark --color=|--color=always --color=auto --color=never"
    "tessark --colour=a|--colour=always --colour=auto"
    "tessark --color-mode |blocks cells chars symbols"
    "tessark --color-mode=b|--color-mode=blocks"
    "tessark --colors 2|24bit 256"
  )
  for case in "${fish_cases[@]}"; do
    expected=$(tr ' ' '\n' <<<"${case#*|}")
    got=$(fish_complete "${case%%|*}")
    [ "$got" = "$expected" ] || fail "fish: '${case%%|*}' gives '$got', not '${case#*|}'"
  done
else
  echo "skipped the fish checks: fish is not installed"
fi

if command -v zsh >/dev/null; then
  zsh -n "$dir/_tessark" || fail "zsh cannot read _tessark"
  # The arguments exactly as zsh hands them to _arguments, one per line, each
  # without the list of the spellings it excludes: "(-w --width)--width[...]:N: ".
  arguments=$(zsh -c '_arguments() { print -rl -- "$@" }; source "$1"' _ "$dir/_tessark" |
    sed 's/^([^)]*)//')
  for option in "${long_options[@]}"; do
    grep -q -- "^$option\(=-\?\)\?\[" <<<"$arguments" || fail "zsh has no entry for $option"
  done
  grep -qx -- '--output\[.*\]:PATH:_files' <<<"$arguments" || fail "zsh: --output does not take files"
  grep -qx -- '--width\[.*\]:N: ' <<<"$arguments" || fail "zsh: --width does not take a number"
  grep -qx -- '--lf\[.*\]' <<<"$arguments" || fail "zsh: --lf is not a flag"
  grep -qx -- '--color=-\[.*\]::WHEN:(always auto never)' <<<"$arguments" ||
    fail "zsh: --color's value is not optional, joined and one of its words"
  # Values that must be given, in the option's word or the next: "=".
  grep -qx -- '--color-mode=\[.*\]:MODE:(blocks cells chars symbols)' <<<"$arguments" ||
    fail "zsh: --color-mode does not take its words"
  grep -qx -- '--colors=\[.*\]:N:(16 24bit 256)' <<<"$arguments" ||
    fail "zsh: --colors does not take its words"
  grep -qx -- '\*:FILE:_files' <<<"$arguments" || fail "zsh: FILE does not take files"
else
  echo "skipped the zsh checks: zsh is not installed"
fi

[ "$failures" -eq 0 ] || exit 1
echo "completions for bash, zsh and fish complete every option of tessark --help"

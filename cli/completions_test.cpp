/*
 * Builds the completion scripts from one small table of options and looks for expected fragments
 * in the text that comes back for bash, zsh and fish. Entry and ChoiceEntry fill in the table's
 * rows, AwkwardTable gathers them, and the same table goes to CompletionScript for each shell. A
 * second test covers the lookup from a shell's name to its Shell value.
 */
#include "cli/completions.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tessark {
namespace {

// An option of every kind, with a description holding what each shell's
// quoting has to escape.
OptionEntry Entry(std::vector<std::string> short_names, std::vector<std::string> long_names,
                  bool positional, bool takes_value, std::string value_name,
                  std::string description) {
  OptionEntry entry;
  entry.short_names = std::move(short_names);
  entry.long_names = std::move(long_names);
  entry.positional = positional;
  entry.takes_value = takes_value;
  entry.value_name = std::move(value_name);
  entry.description = std::move(description);
  return entry;
}

// An option that takes one of a few words, its value optional (--tint=red)
// or not (--shade dark).
OptionEntry ChoiceEntry(std::vector<std::string> long_names, bool value_optional,
                        std::vector<std::string> choices) {
  // No short names, and the same value name and description for each caller, so two choice entries
  // differ in just their long names, their words and whether the value may be left out.
  OptionEntry entry = Entry({}, std::move(long_names), false, true, "W", "one of");
  entry.value_optional = value_optional;
  entry.choices = std::move(choices);
  return entry;
}

// The quote, brackets, colon and backslash in the first description, and the quote in the word
// "it's", are there to be escaped. The last row has no names at all: it is the positional
// argument.
std::vector<OptionEntry> AwkwardTable() {
  return {
      Entry({"q"}, {"quiet-file"}, false, true, kPathValueName, R"(it's [x]: a\b)"),
      Entry({}, {"count"}, false, true, "N", "how many"),
      Entry({"f"}, {"flag", "flagg"}, false, false, "", "a flag"),
      ChoiceEntry({"tint", "tinge"}, true, {"red", "it's"}),
      ChoiceEntry({"shade"}, false, {"dark", "light"}),
      Entry({}, {}, true, true, "FILE", ""),
  };
}

TEST(CompletionScript, QuotesAndSortsEachKindOfOption) {
  struct Case {
    Shell shell;
    std::vector<std::string> lines;
  };
  // The same description, it's [x]: a\b, is expected as it'\''s \[x\]\: a\\b in zsh but as it\'s
  // [x]: a\\b in fish, which leaves brackets and colons alone.
  const std::vector<Case> cases = {
      {Shell::kBash,
       {"    -q|--quiet-file)\n      compopt -o filenames", "    --count)\n      COMPREPLY=()",
        "compgen -W '-q --quiet-file --count -f --flag --flagg --tint --tinge --shade' -- "
        "\"$cur\"",
        "    --tint|--tinge) echo 'red it'\\''s' ;;\n    --shade) echo 'dark light' ;;\n",
        // Only the value that must be given may be the next word.
        "    --shade)\n      mapfile -t COMPREPLY < <(compgen -W \"$(_tessark_choices",
        "complete -F _tessark tessark\n"}},
      {Shell::kZsh,
       {"#compdef tessark\n",
        R"('(-q --quiet-file)'{-q,--quiet-file}'[it'\''s \[x\]\: a\\b]:PATH:_files')",
        "'--count[how many]:N: '", "'(-f --flag --flagg)'{-f,--flag,--flagg}'[a flag]'",
        R"('(--tint --tinge)'{--tint,--tinge}'=-[one of]::W:(red it'\''s)')",
        "'--shade=[one of]:W:(dark light)'", "'*:FILE:_files'"}},
      {Shell::kFish,
       {R"(complete -c tessark -s q -l quiet-file -r -F -d 'it\'s [x]: a\\b')",
        "complete -c tessark -l count -x -d 'how many'\n",
        "complete -c tessark -s f -l flag -l flagg -d 'a flag'\n",
        R"(complete -c tessark -l tint -l tinge -f -a 'red it\'s' -d 'one of')",
        "complete -c tessark -l shade -x -a 'dark light' -d 'one of'\n"}},
  };
  for (const Case& c : cases) {
    const std::string script = CompletionScript(c.shell, AwkwardTable());
    // Each search starts at the top of the script, so the order of the fragments is not checked. A
    // fragment with a line break in it does tie neighbouring lines together.
    for (const std::string& line : c.lines) {
      EXPECT_NE(script.find(line), std::string::npos) << line << "\nin:\n" << script;
    }
  }
}

TEST(ShellNamed, KnowsTheThreeShells) {
  EXPECT_EQ(ShellNamed("bash"), Shell::kBash);
  EXPECT_EQ(ShellNamed("zsh"), Shell::kZsh);
  EXPECT_EQ(ShellNamed("fish"), Shell::kFish);
  // An unknown name and an empty one must give a result that tests false, not some default shell.
  EXPECT_FALSE(ShellNamed("csh"));
  EXPECT_FALSE(ShellNamed(""));
}

}  // namespace
}  // namespace tessark

#include "cli/completions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessark {
namespace {

// An option of every kind, with a description holding what each shell's
// quoting has to escape.
std::vector<OptionSpec> AwkwardTable() {
  OptionSpec path;
  path.short_names = {"q"};
  path.long_names = {"quiet-file"};
  path.takes_value = true;
  path.value_name = kPathValueName;
  path.description = R"(it's [x]: a\b)";
  OptionSpec number;
  number.long_names = {"count"};
  number.takes_value = true;
  number.value_name = "N";
  number.description = "how many";
  OptionSpec flag;
  flag.short_names = {"f"};
  flag.long_names = {"flag", "flagg"};
  flag.description = "a flag";
  OptionSpec file;
  file.positional = true;
  file.takes_value = true;
  file.value_name = "FILE";
  return {path, number, flag, file};
}

TEST(CompletionScript, QuotesAndSortsEachKindOfOption) {
  struct Case {
    Shell shell;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {Shell::kBash,
       {"    -q|--quiet-file)\n      compopt -o filenames", "    --count)\n      COMPREPLY=()",
        "compgen -W '-q --quiet-file --count -f --flag --flagg' -- \"$cur\"",
        "complete -F _tessark tessark\n"}},
      {Shell::kZsh,
       {"#compdef tessark\n",
        R"('(-q --quiet-file)'{-q,--quiet-file}'[it'\''s \[x\]\: a\\b]:PATH:_files')",
        "'--count[how many]:N: '", "'(-f --flag --flagg)'{-f,--flag,--flagg}'[a flag]'",
        "'*:FILE:_files'"}},
      {Shell::kFish,
       {R"(complete -c tessark -s q -l quiet-file -r -F -d 'it\'s [x]: a\\b')",
        "complete -c tessark -l count -x -d 'how many'\n",
        "complete -c tessark -s f -l flag -l flagg -d 'a flag'\n"}},
  };
  for (const Case& c : cases) {
    const std::string script = CompletionScript(c.shell, AwkwardTable());
    for (const std::string& line : c.lines) {
      EXPECT_NE(script.find(line), std::string::npos) << line << "\nin:\n" << script;
    }
  }
}

TEST(ShellNamed, KnowsTheThreeShells) {
  EXPECT_EQ(ShellNamed("bash"), Shell::kBash);
  EXPECT_EQ(ShellNamed("zsh"), Shell::kZsh);
  EXPECT_EQ(ShellNamed("fish"), Shell::kFish);
  EXPECT_FALSE(ShellNamed("csh"));
  EXPECT_FALSE(ShellNamed(""));
}

}  // namespace
}  // namespace tessark

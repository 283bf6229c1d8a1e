/*
 * Writes a completion script for bash, zsh or fish from the table of options. CompletionScript
 * picks the writer for the shell, and each writer goes through the table once, in its order. They
 * share Spellings, Join and the test for path values, but each escapes text by its own shell's
 * rules. The scripts hold everything they need, so they must be made again when the table changes.
 */
#include "cli/completions.h"

namespace tessark {

namespace {

// Starts without a comment sign because each writer puts its own "# bash ", "# zsh " or "# fish "
// before it; the second line brings its own.
constexpr const char kGeneratedNote[] =
    "completion for tessark, made from its option table by tessark_make_completions;\n"
    "# edit the options in cli/options.cpp, not this file.\n";

bool IsPathValue(const OptionEntry& option) {
  return option.takes_value && option.value_name == kPathValueName;
}

// "-w", "--width": every spelling of the option on a command line.
std::vector<std::string> Spellings(const OptionEntry& option) {
  std::vector<std::string> spellings;
  for (const std::string& name : option.short_names) spellings.push_back("-" + name);
  for (const std::string& name : option.long_names) spellings.push_back("--" + name);
  return spellings;
}

std::string Join(const std::vector<std::string>& words, std::string_view separator) {
  std::string joined;
  for (const std::string& word : words) {
    if (!joined.empty()) joined += separator;
    joined += word;
  }
  return joined;
}

// `text` inside single quotes of a POSIX shell (bash, zsh).
std::string PosixQuoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // A backslash means nothing inside these quotes, so the quoting is closed, an escaped quote
      // added and the quoting opened again: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// `text` inside single quotes of fish, where a backslash escapes too.
std::string FishQuoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

// `text` inside an _arguments entry of zsh, where brackets close the
// description and a colon starts the next field.
std::string ZshArgumentText(std::string_view text) {
  // Only the escaping for _arguments: [x]: a\b becomes \[x\]\: a\\b. The result still has to pass
  // through PosixQuoted, in that order, so that the shell removes its quotes first and _arguments
  // then sees the backslashes.
  std::string escaped;
  for (char c : text) {
    if (c == '\\' || c == '[' || c == ']' || c == ':') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string BashScript(const std::vector<OptionEntry>& table) {
  std::vector<std::string> all;
  std::vector<std::string> path_values;
  std::vector<std::string> other_values;
  for (const OptionEntry& option : table) {
    if (option.positional) continue;
    const std::vector<std::string> spellings = Spellings(option);
    all.insert(all.end(), spellings.begin(), spellings.end());
    // Only a required value takes up the next word. After an option with an optional value,
    // completion goes on as if the option stood alone.
    if (!option.takes_value || option.value_optional) continue;
    auto& values = IsPathValue(option) ? path_values : other_values;
    values.insert(values.end(), spellings.begin(), spellings.end());
  }
  std::string script = std::string("# bash ") + kGeneratedNote +
                       "_tessark() {\n"
                       "  local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"
                       "  if ((COMP_CWORD > 0)); then prev=${COMP_WORDS[COMP_CWORD - 1]}; fi\n"
                       "  case $prev in\n";
  // An empty list would leave a case branch without a pattern, a syntax error in bash, so the
  // branch is written only when it has options. The same holds for the other values below.
  if (!path_values.empty()) {
    script += "    " + Join(path_values, "|") +
              ")\n"
              "      compopt -o filenames 2>/dev/null\n"
              "      mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
              "      return 0\n"
              "      ;;\n";
  }
  if (!other_values.empty()) {
    script += "    " + Join(other_values, "|") +
              ")\n"
              "      COMPREPLY=()\n"
              "      return 0\n"
              "      ;;\n";
  }
  script +=
      "  esac\n"
      "  if [[ $cur == -* ]]; then\n"
      "    mapfile -t COMPREPLY < <(compgen -W " +
      PosixQuoted(Join(all, " ")) +
      " -- \"$cur\")\n"
      "  else\n"
      "    compopt -o filenames 2>/dev/null\n"
      "    mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
      "  fi\n"
      "}\n"
      "complete -F _tessark tessark\n";
  return script;
}

std::string ZshScript(const std::vector<OptionEntry>& table) {
  std::string script =
      std::string("#compdef tessark\n# zsh ") + kGeneratedNote + "_arguments -s -S";
  for (const OptionEntry& option : table) {
    script += " \\\n  ";
    // Built by appending: GCC 12 warns falsely (-Wrestrict) about
    // "literal" + std::string chains here.
    if (option.positional) {
      // The star stands for all remaining arguments, so each of several files is completed. The
      // message between the colons is the value's name.
      std::string positional = "*:";
      positional += ZshArgumentText(option.value_name);
      positional += ":_files";
      script += PosixQuoted(positional);
      continue;
    }
    const std::vector<std::string> spellings = Spellings(option);
    std::string entry = "[";
    entry += ZshArgumentText(option.description);
    entry += ']';
    if (option.takes_value) {
      // Two colons mark the value as optional, one as required. The fields that follow are the
      // message and the action; an action of a single space offers nothing but still tells the
      // user that a value is expected.
      entry += option.value_optional ? "::" : ":";
      entry += ZshArgumentText(option.value_name.empty() ? "VALUE" : option.value_name);
      entry += ':';
      entry += IsPathValue(option) ? "_files" : " ";
    }
    // An optional value is given only in the option's own word: --color=WHEN.
    const std::string_view joined = option.value_optional ? "=-" : "";
    // Braces around a single word are not expanded by the shell, so one spelling is written as one
    // quoted entry.
    if (spellings.size() == 1) {
      script += PosixQuoted(spellings.front() + std::string(joined) + entry);
    } else {
      // '(-c --color)'{-c,--color}'[...]': each spelling excludes the others.
      std::string exclusion = "(";
      exclusion += Join(spellings, " ");
      exclusion += ')';
      script += PosixQuoted(exclusion);
      // The braces stay outside the quotes so that zsh expands them, giving one _arguments entry
      // for each spelling with the same exclusion list and description.
      script += '{';
      script += Join(spellings, ",");
      script += '}';
      script += PosixQuoted(std::string(joined) + entry);
    }
  }
  return script + "\n";
}

std::string FishScript(const std::vector<OptionEntry>& table) {
  std::string script = std::string("# fish ") + kGeneratedNote;
  for (const OptionEntry& option : table) {
    // fish offers files for arguments that are not options by itself.
    if (option.positional) continue;
    script += "complete -c tessark";
    for (const std::string& name : option.short_names) script += " -s " + name;
    for (const std::string& name : option.long_names) script += " -l " + name;
    if (option.takes_value && !option.value_optional) {
      // Both forms require a value: -r -F offers files for it, while -x offers none. An option
      // with an optional value gets neither and so does not claim the next word.
      script += IsPathValue(option) ? " -r -F" : " -x";
    }
    script += " -d " + FishQuoted(option.description) + "\n";
  }
  return script;
}

}  // namespace

// Names match exactly, in lower case; a path such as /bin/bash gives none.
std::optional<Shell> ShellNamed(std::string_view name) {
  if (name == "bash") return Shell::kBash;
  if (name == "zsh") return Shell::kZsh;
  if (name == "fish") return Shell::kFish;
  return std::nullopt;
}

std::string CompletionScript(Shell shell, const std::vector<OptionEntry>& table) {
  switch (shell) {
    case Shell::kBash:
      return BashScript(table);
    case Shell::kZsh:
      return ZshScript(table);
    case Shell::kFish:
      return FishScript(table);
  }
  // Reached only by a value outside the enum. With no default above, the compiler can warn when a
  // new shell has no case.
  return {};
}

}  // namespace tessark

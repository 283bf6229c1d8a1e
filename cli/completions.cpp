#include "cli/completions.h"

namespace tessark {

namespace {

// Starts without a comment sign because each writer puts its own "# bash ", "# zsh " or "# fish "
// before it; the second line brings its own.
constexpr const char kGeneratedNote[] =
    "completion for tessark, made from its option table by tessark_make_completions;\n"
    "# edit the options in cli/options.cpp, not this file.\n";

bool IsPathValue(const OptionEntry& option) {
  // A folder's name completes as files do: folders are among them.
  return option.takes_value &&
         (option.value_name == kPathValueName || option.value_name == kFolderValueName);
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

// An option that takes only a few words: --color=WHEN, --color-mode MODE.
bool HasChoices(const OptionEntry& option) {
  return option.takes_value && !option.positional && !option.choices.empty();
}

std::string BashScript(const std::vector<OptionEntry>& table) {
  std::vector<std::string> all;
  std::vector<std::string> path_values;
  std::vector<std::string> choice_values;  // given in the next word too
  std::vector<std::string> other_values;
  std::string choices_cases;
  for (const OptionEntry& option : table) {
    if (option.positional) continue;
    const std::vector<std::string> spellings = Spellings(option);
    all.insert(all.end(), spellings.begin(), spellings.end());
    if (HasChoices(option)) {
      choices_cases += "    " + Join(spellings, "|") + ") echo " +
                       PosixQuoted(Join(option.choices, " ")) + " ;;\n";
    }
    if (!option.takes_value || option.value_optional) continue;
    auto& values = IsPathValue(option)  ? path_values
                   : HasChoices(option) ? choice_values
                                        : other_values;
    values.insert(values.end(), spellings.begin(), spellings.end());
  }
  std::string script = std::string("# bash ") + kGeneratedNote;
  if (!choices_cases.empty()) {
    // The words that the option in $1 takes, or status 1.
    script += "_tessark_choices() {\n"
              "  case $1 in\n" +
              choices_cases +
              "    *) return 1 ;;\n"
              "  esac\n"
              "}\n";
  }
  script += "_tessark() {\n"
            "  local cur=${COMP_WORDS[COMP_CWORD]} prev= choices=\n"
            "  if ((COMP_CWORD > 0)); then prev=${COMP_WORDS[COMP_CWORD - 1]}; fi\n";
  if (!choices_cases.empty()) {
    // --color=WHEN: with "=" among COMP_WORDBREAKS (the default) bash hands
    // over "--color" "=" "au"; without, one word "--color=au".
    script +=
        "  if [[ $cur == = ]] && choices=$(_tessark_choices \"$prev\"); then\n"
        "    mapfile -t COMPREPLY < <(compgen -W \"$choices\" --)\n"
        "    return 0\n"
        "  fi\n"
        "  if [[ $prev == = ]] && ((COMP_CWORD > 1)) &&\n"
        "    choices=$(_tessark_choices \"${COMP_WORDS[COMP_CWORD - 2]}\"); then\n"
        "    mapfile -t COMPREPLY < <(compgen -W \"$choices\" -- \"$cur\")\n"
        "    return 0\n"
        "  fi\n"
        "  if [[ $cur == --*=* ]] && choices=$(_tessark_choices \"${cur%%=*}\"); then\n"
        "    mapfile -t COMPREPLY < <(compgen -P \"${cur%%=*}=\" -W \"$choices\" -- \"${cur#*=}\")\n"
        "    return 0\n"
        "  fi\n";
  }
  script += "  case $prev in\n";
  if (!choice_values.empty()) {
    script += "    " + Join(choice_values, "|") +
              ")\n"
              "      mapfile -t COMPREPLY < <(compgen -W \"$(_tessark_choices \"$prev\")\" -- "
              "\"$cur\")\n"
              "      return 0\n"
              "      ;;\n";
  }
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
      entry += option.value_optional ? "::" : ":";
      entry += ZshArgumentText(option.value_name.empty() ? "VALUE" : option.value_name);
      entry += ':';
      if (IsPathValue(option)) {
        entry += "_files";
      } else if (HasChoices(option)) {
        entry += '(';
        entry += ZshArgumentText(Join(option.choices, " "));
        entry += ')';
      } else {
        entry += ' ';
      }
    }
    // An optional value is given only in the option's own word: --color=WHEN;
    // the words of one that must have a value, in its own word or the next:
    // --colors=16 or --colors 16.
    const std::string_view joined = option.value_optional ? "=-"
                                    : HasChoices(option)  ? "="
                                                          : "";
    if (spellings.size() == 1) {
      script += PosixQuoted(spellings.front() + std::string(joined) + entry);
    } else {
      // '(-c --color)'{-c,--color}'[...]': each spelling excludes the others.
      std::string exclusion = "(";
      exclusion += Join(spellings, " ");
      exclusion += ')';
      script += PosixQuoted(exclusion);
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
      script += IsPathValue(option) ? " -r -F" : " -x";
    }
    // Without -r the value is optional and joined (--color=auto), and the
    // next word is still a file; -f: only the choices after the "=".
    if (HasChoices(option)) {
      if (option.value_optional) script += " -f";
      script += " -a " + FishQuoted(Join(option.choices, " "));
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

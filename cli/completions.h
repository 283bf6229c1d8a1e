// Shell completions for tessark, made from the command line's option table
// (OptionTable() in cli/options.h), so that a new option completes in every
// shell without a line written by hand.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"

namespace tessark {

enum class Shell { kBash, kZsh, kFish };

// The shell of that name ("bash", "zsh", "fish"), or none.
std::optional<Shell> ShellNamed(std::string_view name);

// The completion script for `shell`: option names after a dash, files for
// FILE and for options whose value is a path, an option's choices for one
// that takes only a few words (--color=WHEN, --color-mode MODE), nothing
// offered for other values. Installed as share/bash-completion/completions/tessark,
// share/zsh/vendor-completions/_tessark, share/fish/vendor_completions.d/tessark.fish.
std::string CompletionScript(Shell shell, const std::vector<OptionEntry>& table);

}  // namespace tessark

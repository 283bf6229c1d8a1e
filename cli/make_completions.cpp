// Writes tessark's completion script for one shell from the option table:
// `tessark_make_completions bash|zsh|fish OUTPUT` (the native build runs it).
#include <cstdio>

#include "cli/completions.h"
#include "cli/options.h"
#include "platform/text_file.h"
#include "platform/error_text.h"
#include "platform/file.h"

int main(int argc, char** argv) {
  const auto shell = argc == 3 ? tessark::ShellNamed(argv[1]) : std::nullopt;
  if (!shell) {
    std::fprintf(stderr, "usage: %s bash|zsh|fish OUTPUT\n",
                 argc > 0 ? argv[0] : "make_completions");
    return 2;
  }
  try {
    tessark::WriteTextFile(argv[2], tessark::CompletionScript(*shell, tessark::OptionTable()));
  } catch (const CFileException& e) {
    std::fprintf(stderr, "%s: %s\n", argv[2], tessark::FileErrorText(e).c_str());
    return 1;
  }
  return 0;
}

// The tool's work once its command line is read: every FILE converted in
// turn, a line on standard error for each one that fails.
#pragma once

#include "cli/options.h"

namespace tessark {

// Converts the files of `options`; returns kExitConverted when all were
// converted (or reported on, with --stats), kExitSomeFailed otherwise.
int RunConversions(const Options& options);

}  // namespace tessark

// Whether two paths name one file as far as their spelling tells, the way a
// Windows file system compares names.
#pragma once

#include <string>
#include <string_view>

#include "platform/ansi_code_page.h"

namespace tessark {

// True when `a` and `b` (byte strings in the ANSI code page) are equal with
// the letters A to Z matched regardless of case; double-byte characters are
// compared whole, so a trail byte that happens to be a letter is never folded.
bool SameFileName(std::string_view a, std::string_view b, LeadBytePredicate is_lead_byte);

// `name` with the letters a to z made capitals, double-byte characters kept
// whole: two names are the same file name exactly when these are equal, so
// it serves as a key for finding them.
std::string FoldedFileName(std::string_view name, LeadBytePredicate is_lead_byte);

}  // namespace tessark

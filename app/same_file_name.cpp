/*
 * Compares two file names character by character, ignoring case for ASCII letters only.
 */
#include "app/same_file_name.h"

#include <cstddef>

namespace tessark {
namespace {

char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool SameFileName(std::string_view a, std::string_view b, LeadBytePredicate is_lead_byte) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size();) {
    // The second byte of a double-byte character can equal an ASCII letter; folding it could make
    // different names match.
    const std::size_t step = CharacterSizeAt(a, i, is_lead_byte);
    if (step == 2) {
      // A double-byte character: both bytes as they are.
      if (a.substr(i, 2) != b.substr(i, 2)) return false;
    } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
      return false;
    }
    i += step;
  }
  return true;
}

}  // namespace tessark

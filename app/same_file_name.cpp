#include "app/same_file_name.h"

#include <cstddef>

namespace tessark {
namespace {

char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool SameFileName(std::string_view a, std::string_view b, LeadBytePredicate is_lead_byte) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (is_lead_byte(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
      // A double-byte character: both bytes as they are.
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace tessark

#include "platform/same_file_name.h"

#include <cstddef>

namespace tessark {
namespace {

char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool SameFileName(std::string_view a, std::string_view b, LeadBytePredicate is_lead_byte) {
  // A lead byte is no letter and is kept as it is, so where one name has a
  // double-byte character the other can match it only with the same one.
  return a.size() == b.size() && FoldedFileName(a, is_lead_byte) == FoldedFileName(b, is_lead_byte);
}

std::string FoldedFileName(std::string_view name, LeadBytePredicate is_lead_byte) {
  std::string folded(name);
  for (std::size_t i = 0; i < folded.size();) {
    const std::size_t step = CharacterSizeAt(folded, i, is_lead_byte);
    // A double-byte character keeps both bytes as they are.
    if (step == 1) folded[i] = FoldAscii(folded[i]);
    i += step;
  }
  return folded;
}

}  // namespace tessark

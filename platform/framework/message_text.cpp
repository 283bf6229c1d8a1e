/*
 * Cuts and rewrites text one whole character at a time, with the caller's predicate telling lead
 * bytes. Stepping this way keeps a two-byte character from being split, and its second byte from
 * being taken for '%' or '|'.
 */
#include "platform/framework/message_text.h"

namespace tessark {

std::string_view CutAtCharacter(std::string_view text, std::size_t max_bytes,
                                LeadBytePredicate is_lead_byte) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t step = CharacterSizeAt(text, end, is_lead_byte);
    // With two-byte characters and a limit of 3, the second would end at 4, so the cut falls at 2.
    if (end + step > max_bytes) break;
    end += step;
  }
  return text.substr(0, end);
}

std::string FormatMessageText(std::string_view pattern, std::string_view insert,
                              LeadBytePredicate is_lead_byte, std::size_t max_bytes) {
  std::string text;
  text.reserve(pattern.size() + insert.size());
  for (std::size_t i = 0; i < pattern.size();) {
    // Every "%1" is replaced, but the inserted text is not scanned again, so a "%1" within it
    // stays.
    if (pattern.substr(i, 2) == "%1") {
      text += insert;
      i += 2;
    } else {
      const std::size_t step = CharacterSizeAt(pattern, i, is_lead_byte);
      text += pattern.substr(i, step);
      i += step;
    }
  }
  return std::string(CutAtCharacter(text, max_bytes, is_lead_byte));
}

std::string FilterFromBars(std::string_view filter, LeadBytePredicate is_lead_byte) {
  std::string out(filter);
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t step = CharacterSizeAt(out, i, is_lead_byte);
    if (step == 1 && out[i] == '|') out[i] = '\0';
    i += step;
  }
  return out;
}

}  // namespace tessark

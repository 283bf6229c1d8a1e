#include "platform/framework/message_text.h"

namespace tessark {

std::string_view CutAtCharacter(std::string_view text, std::size_t max_bytes,
                                LeadBytePredicate is_lead_byte) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t step =
        is_lead_byte(static_cast<unsigned char>(text[end])) && end + 1 < text.size() ? 2 : 1;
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
    const auto byte = static_cast<unsigned char>(pattern[i]);
    if (byte == '%' && i + 1 < pattern.size() && pattern[i + 1] == '1') {
      text += insert;
      i += 2;
    } else if (is_lead_byte(byte) && i + 1 < pattern.size()) {
      text += pattern.substr(i, 2);
      i += 2;
    } else {
      text += pattern[i];
      ++i;
    }
  }
  return std::string(CutAtCharacter(text, max_bytes, is_lead_byte));
}

std::string FilterFromBars(std::string_view filter, LeadBytePredicate is_lead_byte) {
  std::string out(filter);
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (is_lead_byte(static_cast<unsigned char>(out[i])) && i + 1 < out.size()) {
      ++i;
    } else if (out[i] == '|') {
      out[i] = '\0';
    }
  }
  return out;
}

}  // namespace tessark

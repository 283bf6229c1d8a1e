// Forming the texts of the layer's message boxes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/ansi_code_page.h"

namespace tessark {

// The most bytes a message box text formed by the layer holds.
inline constexpr std::size_t kMaxMessageBytes = 511;

// `pattern` with every "%1" replaced by `insert` (inserted text is not
// scanned again), cut to at most `max_bytes` bytes without splitting a
// double-byte character.
std::string FormatMessageText(std::string_view pattern, std::string_view insert,
                              LeadBytePredicate is_lead_byte,
                              std::size_t max_bytes = kMaxMessageBytes);

// The longest prefix of `text` of at most `max_bytes` bytes that ends on a
// character boundary.
std::string_view CutAtCharacter(std::string_view text, std::size_t max_bytes,
                                LeadBytePredicate is_lead_byte);

// A file-dialog filter written with '|' between its entries, with every '|'
// (but no trail byte of a double-byte character) turned into a zero byte.
std::string FilterFromBars(std::string_view filter, LeadBytePredicate is_lead_byte);

}  // namespace tessark

// The system's 8-bit code page, as far as scanning paths and texts needs it:
// which bytes start a double-byte character, and how far one character
// reaches.
#pragma once

#include <cstddef>
#include <string_view>

namespace tessark {

// Whether a byte starts a double-byte character in the text's code page.
using LeadBytePredicate = bool (*)(unsigned char);

// Whether `byte` starts a double-byte character of the ANSI code page. On
// Windows the system's own test; on POSIX always false, since paths there are
// UTF-8, in which no byte of a multi-byte character is ASCII.
bool IsAnsiLeadByte(unsigned char byte);

// The number of bytes of the character that starts at `at` (less than
// `text.size()`): 2 for a lead byte with a byte after it, else 1. A lead
// byte at the very end stands alone. Every walk over a double-byte text
// steps by this, so that a trail byte is never read as a character.
inline std::size_t CharacterSizeAt(std::string_view text, std::size_t at,
                                   LeadBytePredicate is_lead_byte) {
  return is_lead_byte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

}  // namespace tessark

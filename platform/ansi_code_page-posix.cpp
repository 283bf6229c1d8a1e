/*
 * Answers false for every byte, so CharacterSizeAt steps one byte at a time with it.
 */
#include "platform/ansi_code_page.h"

namespace tessark {

bool IsAnsiLeadByte(unsigned char) { return false; }

}  // namespace tessark

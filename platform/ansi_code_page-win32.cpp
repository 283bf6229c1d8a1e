/*
 * Passes the question to Windows and turns its BOOL answer into a bool.
 */
#include <windows.h>

#include "platform/ansi_code_page.h"

namespace tessark {

bool IsAnsiLeadByte(unsigned char byte) { return IsDBCSLeadByte(byte) != FALSE; }

}  // namespace tessark

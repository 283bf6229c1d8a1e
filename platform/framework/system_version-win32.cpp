/*
 * Takes the major version from the lowest byte GetVersion returns.
 */
#include "platform/framework/system_version.h"

namespace tessark {

DWORD SystemMajorVersion() { return LOBYTE(LOWORD(::GetVersion())); }

}  // namespace tessark

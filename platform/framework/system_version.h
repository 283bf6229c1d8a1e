// The version of Windows the program runs on, as far as the layer's choices
// depend on it (the 3D controls library, the file dialog's style).
#pragma once

#include <windows.h>

namespace tessark {

// The major version number GetVersion reports: 4 and up for the systems
// with the newer shell.
DWORD SystemMajorVersion();

}  // namespace tessark

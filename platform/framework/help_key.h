// F1 as the layer's help key: pressed in any dialog or message box of the
// program, without Shift, Ctrl or Alt, it sends ID_HELP to the main window.
#pragma once

#include <windows.h>

namespace tessark {

// Whether `message` is a press of F1 that opens help, given whether Shift,
// Ctrl or Alt is held down.
bool IsHelpKeyPress(const MSG& message, bool modifier_down);

// Watches the keyboard messages of the thread's dialog and message box
// loops. Installed once by WinMain.
void InstallHelpKeyFilter();
void RemoveHelpKeyFilter();

}  // namespace tessark

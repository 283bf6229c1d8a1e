// The layer's message boxes: captioned with the application title, owned by
// the main window's last active pop-up, the exclamation icon when the
// caller names none.
#pragma once

#include <windows.h>

#include <string>

namespace tessark {

// Shows `text` with `type`; `help_context` is what F1 opens while the box
// is shown, 0 for nothing. Returns the system's answer.
int LayerMessageBox(const std::string& text, UINT type, DWORD help_context);
// The same with the text of the layer's string `text_id`; its help context
// is HID_BASE_MESSAGE + `text_id`.
int LayerMessageBox(UINT text_id, UINT type = MB_OK);

// Whether a layer message box is being shown, and the help context of the
// innermost one.
bool MessageBoxShown();
DWORD MessageBoxHelpContext();

// The system's MessageBoxA, replaceable by tests.
using MessageBoxFunction = int(WINAPI*)(HWND, LPCSTR, LPCSTR, UINT);
MessageBoxFunction& ActiveMessageBox();

}  // namespace tessark

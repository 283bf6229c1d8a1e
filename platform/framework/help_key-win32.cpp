/*
 * Catches F1 in the modal message loops of one thread through a message filter hook and turns a
 * plain press into ID_HELP for the main window. Installation hooks the calling thread, and a
 * single shared handle records whether the hook is in place.
 */
#include "platform/framework/help_key.h"

#include "platform/framework/layer_ids.h"
#include "platform/framework/win_app.h"

namespace tessark {

namespace {

// Null while no hook is installed; this makes a second install or removal do nothing.
HHOOK g_filter = nullptr;

bool ModifierDown() {
  return ::GetKeyState(VK_SHIFT) < 0 || ::GetKeyState(VK_CONTROL) < 0 || ::GetKeyState(VK_MENU) < 0;
}

LRESULT CALLBACK HelpKeyFilter(int code, WPARAM wparam, LPARAM lparam) {
  // The hook contract requires a negative code to be passed on unexamined.
  if (code >= 0 && lparam != 0) {
    const MSG& message = *reinterpret_cast<const MSG*>(lparam);
    if ((message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) &&
        message.wParam == VK_F1) {
      // Every F1 is taken here, so that the system's own help message never
      // follows; only a plain F1 opens help.
      if (IsHelpKeyPress(message, ModifierDown())) {
        HWND main = MainWindowHandle();
        // SendMessageA returns only after the command is handled, so help opens while the box or
        // dialog is still up.
        if (main != nullptr) ::SendMessageA(main, WM_COMMAND, ID_HELP, 0);
      }
      return TRUE;
    }
  }
  return ::CallNextHookEx(g_filter, code, wparam, lparam);
}

}  // namespace

bool IsHelpKeyPress(const MSG& message, bool modifier_down) {
  return message.message == WM_KEYDOWN && message.wParam == VK_F1 && !modifier_down;
}

void InstallHelpKeyFilter() {
  if (g_filter == nullptr) {
    g_filter = ::SetWindowsHookExA(WH_MSGFILTER, &HelpKeyFilter, nullptr, ::GetCurrentThreadId());
  }
}

void RemoveHelpKeyFilter() {
  if (g_filter != nullptr) {
    ::UnhookWindowsHookEx(g_filter);
    g_filter = nullptr;
  }
}

}  // namespace tessark

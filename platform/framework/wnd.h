// Windows as the shell sees them: CWnd wraps a window handle and takes its
// messages through message maps; CMenu and CPaintDC are the thin wrappers
// the dialogs draw and build menus with.
#pragma once

#include <windows.h>

#include "platform/framework/message_map.h"

// A menu handle the caller does not own (the system menu, for instance).
class CMenu {
 public:
  explicit CMenu(HMENU menu = nullptr) : m_hMenu(menu) {}
  explicit operator bool() const { return m_hMenu != nullptr; }
  // AppendMenuA on the handle; the result is the system's.
  BOOL AppendMenu(UINT flags, UINT_PTR id = 0, const char* text = nullptr);

  HMENU m_hMenu;
};

// Painting of a window between BeginPaint, on construction, and EndPaint, on
// destruction.
class CPaintDC {
 public:
  explicit CPaintDC(HWND window);
  ~CPaintDC();
  CPaintDC(const CPaintDC&) = delete;
  CPaintDC& operator=(const CPaintDC&) = delete;

  HDC GetSafeHdc() const { return m_hDC; }
  BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }

  PAINTSTRUCT m_ps;
  HDC m_hDC;

 private:
  HWND window_;
};

class CWnd : public CCmdTarget {
 public:
  CWnd() = default;
  ~CWnd() override = default;

  // The handle of `window`, or null for no window.
  static HWND HandleOf(const CWnd* window) { return window == nullptr ? nullptr : window->m_hWnd; }
  LRESULT SendMessage(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) const {
    return ::SendMessageA(m_hWnd, message, wparam, lparam);
  }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  void GetClientRect(RECT* rect) const { ::GetClientRect(m_hWnd, rect); }
  // The window's system menu, or an empty CMenu when it has none.
  CMenu GetSystemMenu(BOOL revert) const { return CMenu(::GetSystemMenu(m_hWnd, revert)); }
  void SetIcon(HICON icon, BOOL big) {
    SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  }

  // Asks for the window's default handling of the message being handled,
  // with the parameters it arrived with, once the handler returns.
  void Default() { m_bDefaultRequested = true; }

  HWND m_hWnd = nullptr;

 protected:
  // Set by Default() during one handler's run; the dispatcher saves and
  // restores it around each message, since handlers may nest.
  bool m_bDefaultRequested = false;
  friend struct WindowDispatch;
};

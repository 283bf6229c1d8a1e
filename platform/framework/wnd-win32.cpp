/*
 * Passes menu items on to the system and brackets painting with one PAINTSTRUCT per object.
 */
#include "platform/framework/wnd.h"

BOOL CMenu::AppendMenu(UINT flags, UINT_PTR id, const char* text) {
  return ::AppendMenuA(m_hMenu, flags, id, text);
}

CPaintDC::CPaintDC(HWND window) : m_ps{}, window_(window) { m_hDC = ::BeginPaint(window, &m_ps); }

CPaintDC::~CPaintDC() { ::EndPaint(window_, &m_ps); }

// The USER and GDI calls through which a bitmap is loaded and read, gathered
// in one table so that tests can stand in for the system, watch the exact
// calls and provoke the failures a real system will not produce on demand.
#pragma once

#include <windows.h>

namespace tessark {

struct GdiCalls {
  HANDLE(WINAPI* load_image)(HINSTANCE, LPCSTR, UINT, int, int, UINT);
  int(WINAPI* get_object)(HANDLE, int, LPVOID);
  HDC(WINAPI* get_dc)(HWND);
  int(WINAPI* release_dc)(HWND, HDC);
  HDC(WINAPI* create_compatible_dc)(HDC);
  BOOL(WINAPI* delete_dc)(HDC);
  HGDIOBJ(WINAPI* select_object)(HDC, HGDIOBJ);
  BOOL(WINAPI* delete_object)(HGDIOBJ);
  COLORREF(WINAPI* get_pixel)(HDC, int, int);
  DWORD(WINAPI* get_last_error)();
};

// The table the bitmap loader and the handle owners call through; the real
// system's unless a test changed it.
GdiCalls& ActiveGdiCalls();
// The real system's table.
const GdiCalls& SystemGdiCalls();

// Replaces the active table for the lifetime of the object.
class ScopedGdiCalls {
 public:
  explicit ScopedGdiCalls(const GdiCalls& calls) : saved_(ActiveGdiCalls()) {
    ActiveGdiCalls() = calls;
  }
  ~ScopedGdiCalls() { ActiveGdiCalls() = saved_; }
  ScopedGdiCalls(const ScopedGdiCalls&) = delete;
  ScopedGdiCalls& operator=(const ScopedGdiCalls&) = delete;

 private:
  GdiCalls saved_;
};

}  // namespace tessark

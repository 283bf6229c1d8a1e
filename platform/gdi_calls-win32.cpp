/*
 * Keeps two function-local tables: the constant system one, and a mutable copy of it, made on
 * first use, that callers may overwrite.
 */
#include "platform/gdi_calls-win32.h"

namespace tessark {

GdiCalls& ActiveGdiCalls() {
  static GdiCalls calls = SystemGdiCalls();
  return calls;
}

const GdiCalls& SystemGdiCalls() {
  static const GdiCalls calls = {&LoadImageA,         &GetObjectA,  &GetDC,        &ReleaseDC,
                                 &CreateCompatibleDC, &DeleteDC,    &SelectObject, &DeleteObject,
                                 &GetPixel,           &GetLastError};
  return calls;
}

}  // namespace tessark

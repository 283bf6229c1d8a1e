/*
 * Each give-back looks up the active table when it runs, so a handle goes back through the table
 * installed then, not the one it was acquired through.
 */
#include "platform/gdi_handles-win32.h"

#include "platform/gdi_calls-win32.h"

namespace tessark {

void DeleteBitmapHandle(const HBITMAP& bitmap) noexcept { ActiveGdiCalls().delete_object(bitmap); }

void ReleaseWindowDcHandle(const WindowDcHandle& dc) noexcept {
  ActiveGdiCalls().release_dc(dc.window, dc.dc);
}

void DeleteMemoryDcHandle(const HDC& dc) noexcept { ActiveGdiCalls().delete_dc(dc); }

void UndoSelectionHandle(const SelectionHandle& s) noexcept {
  ActiveGdiCalls().select_object(s.dc, s.previous);
}

}  // namespace tessark

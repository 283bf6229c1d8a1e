// Move-only owners of the handles that reading a bitmap borrows from the
// system: a loaded bitmap, a window's DC, a memory DC, and a bitmap selected
// into a DC. Each gives its handle back when it ends, through the active
// GdiCalls table; an empty owner gives back nothing. A destructor never
// throws: the system's answer to a give-back is not consulted, since there
// is nothing left to do about it.
#pragma once

#include <windows.h>

#include <utility>

namespace tessark {

// A window DC together with the window it was borrowed from, as ReleaseDC
// needs both.
struct WindowDcHandle {
  HWND window = nullptr;
  HDC dc = nullptr;
  friend bool operator==(const WindowDcHandle&, const WindowDcHandle&) = default;
};

// A DC and the object that SelectObject replaced in it, to be selected back.
struct SelectionHandle {
  HDC dc = nullptr;
  HGDIOBJ previous = nullptr;
  friend bool operator==(const SelectionHandle&, const SelectionHandle&) = default;
};

void DeleteBitmapHandle(const HBITMAP& bitmap) noexcept;        // DeleteObject
void ReleaseWindowDcHandle(const WindowDcHandle& dc) noexcept;  // ReleaseDC
void DeleteMemoryDcHandle(const HDC& dc) noexcept;              // DeleteDC
void UndoSelectionHandle(const SelectionHandle& s) noexcept;    // SelectObject(previous)

// Owns one handle value; the value-initialised Handle means "empty".
template <typename Handle, void (*GiveBack)(const Handle&) noexcept>
class GdiOwner {
 public:
  GdiOwner() noexcept = default;
  explicit GdiOwner(Handle handle) noexcept : handle_(handle) {}
  ~GdiOwner() { reset(); }

  GdiOwner(GdiOwner&& other) noexcept : handle_(std::exchange(other.handle_, Handle{})) {}
  GdiOwner& operator=(GdiOwner&& other) noexcept {
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, Handle{});
    }
    return *this;
  }
  GdiOwner(const GdiOwner&) = delete;
  GdiOwner& operator=(const GdiOwner&) = delete;

  const Handle& get() const noexcept { return handle_; }
  bool empty() const noexcept { return handle_ == Handle{}; }

  // Gives the handle back now and leaves the owner empty; on an empty owner
  // it does nothing, so giving back twice is harmless.
  void reset() noexcept {
    if (!empty()) GiveBack(std::exchange(handle_, Handle{}));
  }

 private:
  Handle handle_{};
};

using LoadedBitmap = GdiOwner<HBITMAP, &DeleteBitmapHandle>;
using WindowDc = GdiOwner<WindowDcHandle, &ReleaseWindowDcHandle>;
using MemoryDc = GdiOwner<HDC, &DeleteMemoryDcHandle>;
using BitmapSelection = GdiOwner<SelectionHandle, &UndoSelectionHandle>;

}  // namespace tessark

// Stand-ins for the USER and GDI calls through which a bitmap is loaded and
// read (platform/gdi_calls-win32.h). The fake answers as the test says,
// makes up handles that a call log can name, and logs every call with its
// arguments, so that tests can check the exact calls and their order and
// provoke the failures a real system will not produce on demand. The watch
// lets the real system answer and notes what it handed out.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi_calls-win32.h"

namespace tessark::test_support {

// Made-up handles are kind * 0x100 + the number of the load that made them,
// so that the log can name them ("bitmap1", "memoryDC2").
enum FakeKind : std::uintptr_t {
  kFakeBitmap = 1,
  kFakeWindowDc = 2,
  kFakeMemoryDc = 3,
  kFakePrevious = 4,  // what SelectObject hands back
  kFakeWindow = 5,
  kFakeFile = 6,  // CreateFileA's, in the file calls' stand-in (fake_file_calls.h)
};

template <typename H>
H FakeHandle(FakeKind kind, int load) {
  return reinterpret_cast<H>(kind * 0x100 + static_cast<std::uintptr_t>(load));
}

// "bitmap1" for a made-up handle, "NULL" for none, "unknown" for any other.
std::string FakeHandleName(const void* handle);

// What the stand-in answers, and what it counted.
struct FakeGdi {
  bool load_fails = false;
  bool get_object_fails = false;
  bool get_dc_fails = false;
  bool create_dc_fails = false;
  bool select_fails = false;
  DWORD last_error = 0;  // GetLastError's answer
  LONG bitmap_width = 3;
  LONG bitmap_height = 2;
  std::vector<COLORREF> pixels;  // row-major, bitmap_width per row; 0 past the end
  // The GetPixel call (counted from 0) on which `fault` runs, to raise
  // whatever the test needs raised from inside the read.
  int fault_at_pixel = -1;
  void (*fault)() = nullptr;
  // A log of a whole command rather than of the loader: a run of GetPixel
  // calls is one entry "GetPixel(memoryDC1) x6", GetLastError is not logged
  // and the file name goes unquoted.
  bool brief_log = false;

  int loads = 0;
  int pixel_reads = 0;
};

// Makes `answers` the system's USER and GDI calls, logging each call to
// `calls`, for the lifetime of the object. Both must outlive it; either may
// be assigned anew meanwhile (a fresh run).
class ScopedFakeGdi {
 public:
  ScopedFakeGdi(FakeGdi& answers, std::vector<std::string>& calls);
  ~ScopedFakeGdi();
  ScopedFakeGdi(const ScopedFakeGdi&) = delete;
  ScopedFakeGdi& operator=(const ScopedFakeGdi&) = delete;

 private:
  ScopedGdiCalls table_;
};

// What the real system handed out through the watched calls.
struct GdiWatch {
  int pixel_reads = 0;
  HANDLE bitmap = nullptr;  // made by the last LoadImageA
  HDC memory_dc = nullptr;  // made by the last CreateCompatibleDC
};

// Makes the system's own calls, watched into `watch`, the active table for
// the lifetime of the object; `watch` must outlive it.
class ScopedGdiWatch {
 public:
  explicit ScopedGdiWatch(GdiWatch& watch);
  ~ScopedGdiWatch();
  ScopedGdiWatch(const ScopedGdiWatch&) = delete;
  ScopedGdiWatch& operator=(const ScopedGdiWatch&) = delete;

 private:
  ScopedGdiCalls table_;
};

}  // namespace tessark::test_support

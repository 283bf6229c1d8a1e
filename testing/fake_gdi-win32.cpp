/*
 * Two sets of replacements for the GDI call table live here. The fake answers from a FakeGdi and
 * logs, numbering its handles by the count of successful loads, so that everything made for one
 * bitmap shares its number. The watch forwards to the system's table and notes results in a
 * GdiWatch. Both find their state through file-level pointers that the scoped objects set and null
 * again, so neither set may be called outside its object's lifetime, and objects of one kind must
 * not overlap.
 */
#include "testing/fake_gdi-win32.h"

#include <cstring>
#include <iterator>
#include <utility>

namespace tessark::test_support {
namespace {

// Indexed by FakeKind, so the order must follow that enum. Kind 0 has no handles, and its entry
// only fills the place.
const char* const kKindNames[] = {"?",        "bitmap", "windowDC", "memoryDC",
                                  "previous", "window", "file"};

// The answers and the log of the one stand-in in place. The table holds
// plain function pointers, so they reach it through these.
FakeGdi* answers = nullptr;
std::vector<std::string>* call_log = nullptr;

void Log(std::string call) { call_log->push_back(std::move(call)); }

HANDLE WINAPI FakeLoadImage(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags) {
  const std::string shown = answers->brief_log ? std::string(name) : '"' + std::string(name) + '"';
  Log("LoadImageA(" + FakeHandleName(module) + ", " + shown + ", " + std::to_string(type) + ", " +
      std::to_string(cx) + ", " + std::to_string(cy) + ", " + std::to_string(flags) + ")");
  if (answers->load_fails) return nullptr;
  // Only a successful load advances the number, so a failed one leaves the names of later handles
  // unaffected.
  return FakeHandle<HANDLE>(kFakeBitmap, ++answers->loads);
}

int WINAPI FakeGetObject(HANDLE object, int size, LPVOID out) {
  Log("GetObjectA(" + FakeHandleName(object) + ", " + std::to_string(size) + ")");
  if (answers->get_object_fails) return 0;
  BITMAP info{};
  info.bmWidth = answers->bitmap_width;
  info.bmHeight = answers->bitmap_height;
  info.bmPlanes = 1;
  info.bmBitsPixel = 32;
  // The whole BITMAP is copied whatever size was passed, which is only logged; out must have room
  // for it.
  std::memcpy(out, &info, sizeof info);
  return static_cast<int>(sizeof info);
}

HDC WINAPI FakeGetDc(HWND window) {
  Log("GetDC(" + FakeHandleName(window) + ")");
  return answers->get_dc_fails ? nullptr : FakeHandle<HDC>(kFakeWindowDc, answers->loads);
}

int WINAPI FakeReleaseDc(HWND window, HDC dc) {
  Log("ReleaseDC(" + FakeHandleName(window) + ", " + FakeHandleName(dc) + ")");
  return 1;
}

HDC WINAPI FakeCreateCompatibleDc(HDC dc) {
  Log("CreateCompatibleDC(" + FakeHandleName(dc) + ")");
  return answers->create_dc_fails ? nullptr : FakeHandle<HDC>(kFakeMemoryDc, answers->loads);
}

BOOL WINAPI FakeDeleteDc(HDC dc) {
  Log("DeleteDC(" + FakeHandleName(dc) + ")");
  return TRUE;
}

HGDIOBJ WINAPI FakeSelectObject(HDC dc, HGDIOBJ object) {
  Log("SelectObject(" + FakeHandleName(dc) + ", " + FakeHandleName(object) + ")");
  if (answers->select_fails) return nullptr;
  return FakeHandle<HGDIOBJ>(kFakePrevious, answers->loads);
}

BOOL WINAPI FakeDeleteObject(HGDIOBJ object) {
  Log("DeleteObject(" + FakeHandleName(object) + ")");
  return TRUE;
}

COLORREF WINAPI FakeGetPixel(HDC dc, int x, int y) {
  const int read = answers->pixel_reads++;
  if (!answers->brief_log) {
    Log("GetPixel(" + FakeHandleName(dc) + ", " + std::to_string(x) + ", " + std::to_string(y) +
        ")");
  } else {
    const std::string run = "GetPixel(" + FakeHandleName(dc) + ") x";
    // The first read of a run adds an entry and later ones rewrite it in place. The number is the
    // total in pixel_reads, so a run resumed after another logged call continues counting: x6,
    // then x7.
    if (call_log->empty() || call_log->back().rfind("GetPixel", 0) != 0) Log(run);
    call_log->back() = run + std::to_string(answers->pixel_reads);
  }
  // Runs after the read is counted and logged, because a fault that raises does not come back
  // here.
  if (read == answers->fault_at_pixel && answers->fault != nullptr) answers->fault();
  // Row-major: at width 3, pixel (2, 1) is index 5. A negative sum becomes a huge unsigned index
  // and so reads as 0, like one past the end.
  const auto index = static_cast<std::size_t>(y * answers->bitmap_width + x);
  return index < answers->pixels.size() ? answers->pixels[index] : 0;
}

DWORD WINAPI FakeGetLastError() {
  if (!answers->brief_log) Log("GetLastError()");
  return answers->last_error;
}

// Filled by position, so the order must match the members of GdiCalls.
const GdiCalls kFakeCalls = {
    &FakeLoadImage, &FakeGetObject,    &FakeGetDc,        &FakeReleaseDc, &FakeCreateCompatibleDc,
    &FakeDeleteDc,  &FakeSelectObject, &FakeDeleteObject, &FakeGetPixel,  &FakeGetLastError};

// The watch in place, if any.
GdiWatch* watch = nullptr;

HANDLE WINAPI WatchedLoadImage(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy,
                               UINT flags) {
  // Goes to SystemGdiCalls() because the active table holds this very function during a watch. A
  // failed load overwrites the noted bitmap with null.
  watch->bitmap = SystemGdiCalls().load_image(module, name, type, cx, cy, flags);
  return watch->bitmap;
}

HDC WINAPI WatchedCreateCompatibleDc(HDC dc) {
  watch->memory_dc = SystemGdiCalls().create_compatible_dc(dc);
  return watch->memory_dc;
}

COLORREF WINAPI WatchedGetPixel(HDC dc, int x, int y) {
  ++watch->pixel_reads;
  return SystemGdiCalls().get_pixel(dc, x, y);
}

// Starts from a full copy of the system's table, so calls not replaced here pass through unnoted.
GdiCalls WatchedCalls() {
  GdiCalls calls = SystemGdiCalls();
  calls.load_image = &WatchedLoadImage;
  calls.create_compatible_dc = &WatchedCreateCompatibleDc;
  calls.get_pixel = &WatchedGetPixel;
  return calls;
}

}  // namespace

// Splits the value back into kind and number: 0x302 is kind 3, number 2, hence "memoryDC2". The
// number has one byte, so a 256th load would spill into the kind, and 0x200 reads as "windowDC0".
std::string FakeHandleName(const void* handle) {
  if (handle == nullptr) return "NULL";
  const auto value = reinterpret_cast<std::uintptr_t>(handle);
  const std::uintptr_t kind = value / 0x100;
  if (kind == 0 || kind >= std::size(kKindNames)) return "unknown";
  return kKindNames[kind] + std::to_string(value % 0x100);
}

ScopedFakeGdi::ScopedFakeGdi(FakeGdi& fake_answers, std::vector<std::string>& calls)
    : table_(kFakeCalls) {
  answers = &fake_answers;
  call_log = &calls;
}

// table_ is destroyed only after this body has run, so no other thread may still be making GDI
// calls by then.
ScopedFakeGdi::~ScopedFakeGdi() {
  answers = nullptr;
  call_log = nullptr;
}

ScopedGdiWatch::ScopedGdiWatch(GdiWatch& gdi_watch) : table_(WatchedCalls()) { watch = &gdi_watch; }

ScopedGdiWatch::~ScopedGdiWatch() { watch = nullptr; }

}  // namespace tessark::test_support

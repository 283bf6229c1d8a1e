// What tests on the real system share: a file in the temporary folder, and
// a hidden window whose DC the loader can borrow.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace tessark::test_support {

// A file in the temporary folder holding `bytes`, removed again when the
// object ends. Names are unique within the process.
class TempFile {
 public:
  TempFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    static std::atomic<int> serial{0};
    char folder[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, folder);
    path_ = std::string(folder) + "tessark-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(serial++) + "-" + name;
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  ~TempFile() { DeleteFileA(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A hidden top-level window, destroyed when the object ends; handle() is
// NULL when it could not be made.
class TestWindow {
 public:
  TestWindow()
      : window_(CreateWindowExA(0, "STATIC", "tessark test", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr)) {}
  ~TestWindow() {
    if (window_) DestroyWindow(window_);
  }
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  HWND handle() const { return window_; }

  // Bits per pixel of the display the window is on.
  int DisplayBits() const {
    const HDC dc = GetDC(window_);
    const int bits = GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(window_, dc);
    return bits;
  }

 private:
  HWND window_;
};

}  // namespace tessark::test_support

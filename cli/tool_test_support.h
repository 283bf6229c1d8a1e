// What the tool's end-to-end tests share: where the built program is, the
// small picture they convert and its text, and a fresh folder for each test
// holding that picture as pic.bmp.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "testing/bmp_fixture.h"
#include "testing/memory_raster.h"
#include "testing/test_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tessark {

// The tool, beside the test program.
inline std::filesystem::path ToolPath() {
#ifdef _WIN32
  char self[MAX_PATH];
  GetModuleFileNameA(nullptr, self, MAX_PATH);
  return std::filesystem::path(self).parent_path() / TESSARK_TOOL_FILE_NAME;
#else
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / TESSARK_TOOL_FILE_NAME;
#endif
}

// Four by two: black, white, red, blue over grey 128, green, yellow, cyan,
// every brightness the standard ramp tells apart.
inline MemoryRaster Fixture() {
  MemoryRaster picture(4, 2);
  const RgbColor colors[] = {{0, 0, 0},       {255, 255, 255}, {255, 0, 0},   {0, 0, 255},
                             {128, 128, 128}, {0, 255, 0},     {255, 255, 0}, {0, 255, 255}};
  for (std::int32_t i = 0; i < 8; ++i) picture.set_pixel(i % 4, i / 4, colors[i]);
  return picture;
}

// A thousand pixels square whose colours change at every pixel: some 19 MB
// of 24-bit colour codes, enough to fill a pipe that is not read.
inline MemoryRaster ColourfulPicture() {
  MemoryRaster picture(1000, 1000);
  for (std::int32_t y = 0; y < 1000; ++y) {
    for (std::int32_t x = 0; x < 1000; ++x) {
      picture.set_pixel(x, y, {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y), 7});
    }
  }
  return picture;
}

// Fixture() as the tool writes it by default.
inline constexpr char kFixtureText[] = "# XM\r\n/;.=\r\n";

// A folder of its own for each test, named after `prefix`, the test and the
// process, holding Fixture() as pic.bmp; removed after the test.
class ToolFolderTest : public testing::Test {
 protected:
  explicit ToolFolderTest(const char* prefix) : prefix_(prefix) {}

  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(ToolPath())) << ToolPath();
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
#ifdef _WIN32
    const auto process = GetCurrentProcessId();
#else
    const auto process = ::getpid();
#endif
    dir_ = std::filesystem::temp_directory_path() /
           (prefix_ + std::string(info->name()) + "-" + std::to_string(process));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    WriteAll(dir_ / "pic.bmp", WriteBmp24(Fixture()));
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // The folder's file names, to see that nothing was left behind.
  std::vector<std::string> Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::filesystem::path dir_;

 private:
  std::string prefix_;
};

}  // namespace tessark

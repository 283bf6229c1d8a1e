// The tool's conversion of one large picture, in this process, where the
// system can be made to fail: a write refused to one of the threads through
// the file-call table, a file system that cannot set space aside, and a
// disk that is full (a small tmpfs, mounted where the tests run as root).
#include <errno.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/options.h"
#include "core/picture_threads.h"
#include "cli/run.h"
#include "core/char_map.h"
#include "core/picture_threads.h"
#include "testing/memory_raster.h"
#include "platform/file_calls.h"
#include "testing/bmp_fixture.h"
#include "testing/test_files.h"

namespace tessark {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// What the fake calls saw, and which call fails: shared by every thread.
struct FakeState {
  std::atomic<int> pwrites{0};
  int fail_pwrite = -1;  // the index of the pwrite call that fails with EIO
  bool refuse_preallocate = false;
  std::atomic<std::int64_t> preallocated{-1};
};
FakeState* fake = nullptr;

ssize_t FakePwrite(int fd, const void* data, std::size_t size, off_t offset) {
  if (fake->pwrites.fetch_add(1) == fake->fail_pwrite) {
    errno = EIO;
    return -1;
  }
  return SystemFileCalls().pwrite(fd, data, size, offset);
}

int FakePreallocate(int fd, off_t size) {
  if (fake->refuse_preallocate) {
    errno = EOPNOTSUPP;
    return -1;
  }
  const int result = SystemFileCalls().preallocate(fd, size);
  if (result == 0) fake->preallocated.store(size);
  return result;
}

FileCalls FakeCalls() {
  FileCalls calls = SystemFileCalls();
  calls.pwrite = &FakePwrite;
  calls.preallocate = &FakePreallocate;
  return calls;
}

// 3001 x 1000 pixels: rows of 9004 bytes in the file, so that the picture's
// 3 MB of text comes in many bands (18 of half a MiB) over several threads.
constexpr std::int32_t kWidth = 3001;
constexpr std::int32_t kHeight = 1000;
constexpr std::int32_t kRowsPerBand = static_cast<std::int32_t>(kPictureBlockBytes / 9004);
constexpr std::int32_t kBands = (kHeight + kRowsPerBand - 1) / kRowsPerBand;
static_assert(kBands > static_cast<std::int32_t>(kPictureThreads));

class RunPosixTest : public testing::Test {
 protected:
  RunPosixTest() : calls_(FakeCalls()) {
    fake = &state_;
    dir_ =
        fs::temp_directory_path() / ("tessark-run-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    MemoryRaster picture(kWidth, kHeight);
    for (std::int32_t y = 0; y < kHeight; ++y) {
      for (std::int32_t x = 0; x < kWidth; ++x) {
        picture.set_pixel(x, y,
                          {static_cast<std::uint8_t>(x + y), static_cast<std::uint8_t>(x),
                           static_cast<std::uint8_t>(y)});
      }
    }
    const std::vector<std::uint8_t> bmp = WriteBmp24(picture);
    WriteAll(dir_ / "big.bmp",
             std::string_view(reinterpret_cast<const char*>(bmp.data()), bmp.size()));
  }
  ~RunPosixTest() override {
    fake = nullptr;
    if (!mounted_.empty()) ::umount(mounted_.c_str());
    fs::remove_all(dir_);
  }

  int Convert(const fs::path& output) {
    Options options;
    options.ramp = std::string(kStandardRamp);
    options.files = {(dir_ / "big.bmp").string()};
    options.output = output.string();
    return RunConversions(options);
  }

  FakeState state_;
  ScopedFileCalls calls_;
  fs::path dir_;
  fs::path mounted_;  // the tmpfs to unmount, if one was mounted
};

TEST_F(RunPosixTest, SetsTheSpaceAsideAndWritesOnSeveralThreads) {
  ASSERT_EQ(Convert(dir_ / "big.txt"), kExitConverted);
  const std::uint64_t size = std::uint64_t{kHeight} * (kWidth + 2);
  EXPECT_EQ(fs::file_size(dir_ / "big.txt"), size);
  // tmpfs and the usual disk file systems set space aside; others may not.
  if (state_.preallocated.load() >= 0) {
    EXPECT_EQ(static_cast<std::uint64_t>(state_.preallocated.load()), size);
  }
  EXPECT_EQ(state_.pwrites.load(), kBands);  // one write a band
}

TEST_F(RunPosixTest, WithoutPreallocationTheBytesAreTheSame) {
  ASSERT_EQ(Convert(dir_ / "allocated.txt"), kExitConverted);
  state_.refuse_preallocate = true;
  ASSERT_EQ(Convert(dir_ / "grown.txt"), kExitConverted);
  EXPECT_EQ(ReadAll(dir_ / "grown.txt"), ReadAll(dir_ / "allocated.txt"));
}

TEST_F(RunPosixTest, AWriteFailureInOneThreadLeavesTheOldOutputAndNoTemporaryFile) {
  WriteAll(dir_ / "big.txt", "old text");
  for (int failing : {0, 4, 8}) {
    SCOPED_TRACE(failing);
    state_.pwrites.store(0);
    state_.fail_pwrite = failing;
    EXPECT_EQ(Convert(dir_ / "big.txt"), kExitSomeFailed);
    EXPECT_EQ(ReadAll(dir_ / "big.txt"), "old text");
    EXPECT_EQ(Listing(dir_), (std::vector<std::string>{"big.bmp", "big.txt"}));
  }
}

// A tmpfs of 1 MiB for the 3 MB of text: the space cannot be set aside, so
// the conversion fails before any band is written.
TEST_F(RunPosixTest, AFullDiskLeavesTheOldOutputAndNoTemporaryFile) {
  const fs::path small = dir_ / "small";
  fs::create_directory(small);
  if (::mount("tessark-test", small.c_str(), "tmpfs", 0, "size=1m") != 0) {
    GTEST_SKIP() << "skipped: mounting a small tmpfs at " << small << " failed ("
                 << std::strerror(errno) << "); it needs root";
  }
  mounted_ = small;
  WriteAll(small / "big.txt", "old text");
  EXPECT_EQ(Convert(small / "big.txt"), kExitSomeFailed);
  EXPECT_EQ(ReadAll(small / "big.txt"), "old text");
  EXPECT_EQ(Listing(small), std::vector<std::string>{"big.txt"});
  EXPECT_EQ(state_.pwrites.load(), 0);
  // Where the space cannot be set aside the disk fills partway; the result
  // must be the same.
  state_.refuse_preallocate = true;
  EXPECT_EQ(Convert(small / "big.txt"), kExitSomeFailed);
  EXPECT_EQ(ReadAll(small / "big.txt"), "old text");
  EXPECT_EQ(Listing(small), std::vector<std::string>{"big.txt"});
  EXPECT_GT(state_.pwrites.load(), 0);
}

}  // namespace
}  // namespace tessark

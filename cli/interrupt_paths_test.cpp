#include "cli/interrupt_paths.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>

namespace tessark {
namespace {

std::set<std::string> Published(InterruptPaths& paths) {
  std::set<std::string> found;
  // The set copies each path, so the result stays valid when slots are reused later. Equal paths
  // in two slots would count once.
  paths.RemoveAll([&](const char* path) { found.insert(path); });
  return found;
}

TEST(InterruptPaths, PublishesEveryArmedPathUntilItIsDisarmed) {
  // On the heap, as 64 slots of 4096 bytes make the object over 256 KiB.
  const auto paths = std::make_unique<InterruptPaths>();
  const int a = paths->Arm("a.tmp");
  const int b = paths->Arm("b.tmp");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(Published(*paths), (std::set<std::string>{"a.tmp", "b.tmp"}));
  paths->Disarm(a);
  EXPECT_EQ(Published(*paths), std::set<std::string>{"b.tmp"});
  // Arm takes the first free slot from the start, so slot 0 is found before the unused ones behind
  // it.
  EXPECT_EQ(paths->Arm("c.tmp"), a);  // the freed slot is used again
  paths->Disarm(-1);                  // a path that was never kept
  EXPECT_EQ(Published(*paths), (std::set<std::string>{"b.tmp", "c.tmp"}));
}

TEST(InterruptPaths, APathThatDoesNotFitOrFindsNoSlotIsNotKept) {
  const auto paths = std::make_unique<InterruptPaths>();
  EXPECT_EQ(paths->Arm(std::string(InterruptPaths::kPathBytes, 'x')), -1);
  // The closing zero needs the last byte: 4095 characters fit and 4096 do not. This path takes the
  // first slot, which is why the loop below starts at 1.
  EXPECT_GE(paths->Arm(std::string(InterruptPaths::kPathBytes - 1, 'x')), 0);
  for (std::size_t i = 1; i < InterruptPaths::kSlots; ++i) {
    ASSERT_GE(paths->Arm(std::to_string(i)), 0) << i;
  }
  EXPECT_EQ(paths->Arm("one too many"), -1);
  EXPECT_EQ(Published(*paths).size(), InterruptPaths::kSlots);
}

// The handler runs while other threads go on. One of them paused between
// arming a name and making the file (the test's seam): the handler's pass
// once went by before the file existed, which stayed behind. Closing the
// table waits for the step under way, so the pass finds the file.
TEST(InterruptPaths, TheHandlersPassSeesANameArmedAndMadeMeanwhile) {
  namespace fs = std::filesystem;
  const fs::path file = fs::temp_directory_path() / "tessark-interrupt-paths-armed.tmp";
  fs::remove(file);
  const auto paths = std::make_unique<InterruptPaths>();
  std::atomic<bool> armed{false};
  std::atomic<bool> passed{false};
  std::thread writer([&] {
    const InterruptPaths::Naming naming(*paths);
    ASSERT_TRUE(naming.entered());
    paths->Arm(file.string());
    armed.store(true);
    // Long enough for a pass that does not wait to be over.
    for (int i = 0; i < 200 && !passed.load(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::ofstream(file) << "new text";
  });
  while (!armed.load()) std::this_thread::yield();
  paths->Close([] { std::this_thread::sleep_for(std::chrono::microseconds(100)); });
  paths->RemoveAll([](const char* path) { std::remove(path); });
  passed.store(true);
  writer.join();
  EXPECT_FALSE(fs::exists(file));
  fs::remove(file);
}

// Once the handler has closed the table, no step that would make a name
// starts: a thread that comes to one is told not to take it.
TEST(InterruptPaths, NoNamingStartsOnceTheTableIsClosed) {
  const auto paths = std::make_unique<InterruptPaths>();
  {
    const InterruptPaths::Naming before(*paths);
    EXPECT_TRUE(before.entered());
  }
  paths->Close([] {});
  const InterruptPaths::Naming after(*paths);
  EXPECT_FALSE(after.entered());
}

}  // namespace
}  // namespace tessark

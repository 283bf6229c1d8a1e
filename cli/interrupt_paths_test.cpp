/*
 * Tests the table through its public calls on a single thread, with a collecting function in place
 * of one that deletes, so no file is touched.
 */
#include "cli/interrupt_paths.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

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

}  // namespace
}  // namespace tessark

/*
 * Runs the owner template on a fake handle type that logs each close in g_closed, so a missed,
 * early or repeated close shows up as a different list. The log is shared by the tests, and the
 * fixture empties it before each one. Inner blocks end an owner's life before the log is compared.
 * The tests after the fixture's use the platform's own handle types instead.
 */
#include "platform/scoped_handle.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace tessark {
namespace {

// Handles are small numbers, 0 is none; every close is recorded, and a
// close of handle 13 fails.
std::vector<int> g_closed;

struct TestTraits {
  using Handle = int;
  static constexpr Handle Invalid() noexcept { return 0; }
  static bool Close(Handle handle) noexcept {
    // Logging comes before the answer, so a refused close is recorded too.
    g_closed.push_back(handle);
    return handle != 13;
  }
};
using Owner = ScopedHandle<TestTraits>;

class ScopedHandleTest : public testing::Test {
 protected:
  void SetUp() override { g_closed.clear(); }
};

TEST_F(ScopedHandleTest, ClosesWhatItHoldsOnceWhenItEnds) {
  { const Owner owner(7); }
  { const Owner empty; }
  // Two owners ended but only one entry is expected: the empty one must not call Close.
  EXPECT_EQ(g_closed, std::vector<int>{7});
}

TEST_F(ScopedHandleTest, ClosesOnTheExceptionPath) {
  try {
    const Owner owner(7);
    throw std::runtime_error("failure");
  } catch (const std::runtime_error&) {
  }
  // Unwinding destroys the owner before the handler is entered, so the close is already logged
  // here.
  EXPECT_EQ(g_closed, std::vector<int>{7});
}

TEST_F(ScopedHandleTest, AMoveHandsTheHandleOverAndClosesItOnce) {
  {
    Owner first(7);
    Owner second(std::move(first));
    EXPECT_FALSE(first.valid());
    EXPECT_EQ(second.get(), 7);
    EXPECT_TRUE(g_closed.empty());
  }
  // Both owners have ended by now, and the moved-from one added no second 7.
  EXPECT_EQ(g_closed, std::vector<int>{7});
}

TEST_F(ScopedHandleTest, AMoveAssignmentClosesTheHandleItReplaces) {
  {
    Owner first(7);
    Owner second(8);
    second = std::move(first);
    // The replaced 8 is closed during the assignment itself, not at the end of the block.
    EXPECT_EQ(g_closed, std::vector<int>{8});
    EXPECT_EQ(second.get(), 7);
    // Assigning through this reference is a self-move: 7 must stay held and unlogged until the
    // block ends, which makes the final list {8, 7}.
    Owner& same = second;
    second = std::move(same);
    EXPECT_EQ(second.get(), 7);
    EXPECT_EQ(g_closed, std::vector<int>{8});
  }
  EXPECT_EQ(g_closed, (std::vector<int>{8, 7}));
}

TEST_F(ScopedHandleTest, ReleaseGivesTheHandleUpWithoutClosingIt) {
  {
    Owner owner(7);
    EXPECT_EQ(owner.release(), 7);
    EXPECT_FALSE(owner);
  }
  EXPECT_TRUE(g_closed.empty());
}

TEST_F(ScopedHandleTest, ResetClosesTheOldHandleAndTakesTheNew) {
  {
    Owner owner(7);
    owner.reset(8);
    EXPECT_EQ(g_closed, std::vector<int>{7});
    // Without an argument, reset stores the empty value, so 8 is closed here and the destructor
    // adds nothing.
    owner.reset();
    EXPECT_EQ(g_closed, (std::vector<int>{7, 8}));
    EXPECT_FALSE(owner.valid());
  }
  EXPECT_EQ(g_closed, (std::vector<int>{7, 8}));
}

TEST_F(ScopedHandleTest, CloseReportsTheSystemsAnswerAndLeavesTheOwnerEmpty) {
  struct Case {
    int handle;
    bool closed;
    std::vector<int> calls;
  };
  // Handle 13 refuses to close, yet the owner is emptied, so its destructor does not try again and
  // 13 is logged once. Handle 0 reports success without a call.
  for (const Case& c : {Case{7, true, {7}}, Case{13, false, {13}}, Case{0, true, {}}}) {
    // SetUp runs once per test, not per row, so the log is emptied here as well.
    g_closed.clear();
    {
      Owner owner(c.handle);
      EXPECT_EQ(owner.Close(), c.closed) << c.handle;
      EXPECT_FALSE(owner.valid());
    }
    EXPECT_EQ(g_closed, c.calls) << c.handle;
  }
}

#ifndef _WIN32
TEST(UniqueFd, ClosesTheDescriptor) {
  const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  { const UniqueFd owner(fd); }
  // Clearing errno first ties the EBADF below to this fcntl call, which fails because the
  // descriptor is closed.
  errno = 0;
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
  EXPECT_EQ(errno, EBADF);
}
#else
TEST(FileHandle, ClosesTheHandle) {
  HANDLE handle = CreateFileA("NUL", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  { const FileHandle owner(handle); }
  DWORD flags = 0;
  EXPECT_FALSE(GetHandleInformation(handle, &flags));
}

// Each type starts out with its own empty value, and the value a failed CreateFile returns counts
// as empty for FileHandle.
TEST(KernelHandle, ANullHandleIsNone) {
  EXPECT_FALSE(KernelHandle().valid());
  EXPECT_FALSE(FileHandle().valid());
  EXPECT_FALSE(FileHandle(INVALID_HANDLE_VALUE).valid());
}
#endif

}  // namespace
}  // namespace tessark

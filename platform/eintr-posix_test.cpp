#include "platform/eintr.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace tessark {
namespace {

// A call that fails with `error` `failures` times, then returns 7.
struct Flaky {
  int failures;
  int error;
  int calls = 0;
  int operator()() {
    if (calls++ < failures) {
      errno = error;
      return -1;
    }
    return 7;
  }
};

TEST(RetryOnEintr, RetriesOnlyInterruptedCalls) {
  struct Case {
    int failures;
    int error;
    int result;
    int calls;
  };
  const Case cases[] = {
      {0, EINTR, 7, 1},    // succeeds at once
      {3, EINTR, 7, 4},    // interrupted three times, then done
      {1, EACCES, -1, 1},  // a real failure comes back at once, errno kept
  };
  for (const Case& c : cases) {
    Flaky call{c.failures, c.error};
    EXPECT_EQ(RetryOnEintr([&] { return call(); }), c.result) << c.failures << " " << c.error;
    EXPECT_EQ(call.calls, c.calls);
    if (c.result < 0) {
      EXPECT_EQ(errno, c.error);
    }
  }
}

}  // namespace
}  // namespace tessark

#include "core/helper_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace tessark {
namespace {

TEST(HelperThreads, EachHelperRunsItsWorkOnceWithItsIndex) {
  for (unsigned count : {0u, 1u, 5u}) {
    std::vector<std::atomic<int>> runs(count);
    HelperThreads helpers(count, [&runs](unsigned i) { runs[i].fetch_add(1); });
    helpers.Join();
    EXPECT_EQ(helpers.size(), count);
    for (unsigned i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << "helper " << i;
  }
}

// The work of every helper has finished once Join returns, and the
// destructor joins on its own where Join was not called.
TEST(HelperThreads, JoinWaitsForTheWorkAndTheDestructorJoinsToo) {
  std::atomic<int> done{0};
  {
    HelperThreads helpers(4, [&done](unsigned) { done.fetch_add(1); });
  }
  EXPECT_EQ(done.load(), 4);
  HelperThreads helpers(3, [&done](unsigned) { done.fetch_add(1); });
  helpers.Join();
  EXPECT_EQ(done.load(), 7);
  helpers.Join();  // a second time: nothing left to join
}

}  // namespace
}  // namespace tessark

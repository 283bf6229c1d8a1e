/*
 * Runs small jobs through WorkQueue to check how items are shared out, which failure reaches the
 * caller and when the workers stop. Jobs may run on several threads at once, so the counters they
 * share are atomic; the plain vector of item numbers is used where the caller works alone.
 * Counters are compared after Run or RunBeside has returned or thrown, when no worker is left to
 * change them.
 */
#include "core/work_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tessark {
namespace {

TEST(WorkQueue, HandsOutEveryItemOnceToTheCallerAndTheHelpers) {
  const struct {
    std::size_t items;
    // The pairs include no items at all, no helpers, and more helpers than items (3 items for 16).
    unsigned helpers;
  } cases[] = {{0, 0}, {0, 3}, {1, 0}, {7, 3}, {500, 7}, {3, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.items << " items, " << c.helpers << " helpers");
    std::vector<std::atomic<int>> done(c.items);
    std::atomic<unsigned> highest_worker{0};
    std::atomic<int> on_caller{0};
    const auto caller = std::this_thread::get_id();
    WorkQueue queue(c.items);
    queue.Run(c.helpers, [&](std::size_t item, unsigned worker) {
      done[item].fetch_add(1);
      if (worker > highest_worker.load()) highest_worker.store(worker);
      // Fails in both directions: a helper numbered 0, or the calling thread under another number.
      if ((worker == 0) != (std::this_thread::get_id() == caller)) ADD_FAILURE() << "worker 0";
      if (worker == 0) on_caller.fetch_add(1);
    });
    for (std::size_t i = 0; i < c.items; ++i) EXPECT_EQ(done[i].load(), 1) << "item " << i;
    EXPECT_LE(highest_worker.load(), c.helpers);
    EXPECT_FALSE(queue.failed());
  }
}

// Item 10 fails after item 30 has: 10 was handed out first, so its failure
// is the one thrown, as on one thread. Nothing starts once 30 has failed.
TEST(WorkQueue, ThrowsTheEarliestItemsFailureOnceAllHaveStopped) {
  std::atomic<int> running{0};
  std::atomic<int> started{0};
  std::atomic<bool> thirty_failed{false};
  WorkQueue queue(1000);
  try {
    queue.Run(4, [&](std::size_t item, unsigned) {
      running.fetch_add(1);
      started.fetch_add(1);
      // The destructor also runs when the job throws, so failing items are counted out too.
      struct Leave {
        std::atomic<int>& running;
        ~Leave() { running.fetch_sub(1); }
      } leave{running};
      if (item == 30) {
        thirty_failed.store(true);
        throw std::runtime_error("item 30");
      }
      if (item == 10) {
        while (!thirty_failed.load()) std::this_thread::yield();
        throw std::runtime_error("item 10");
      }
      // Slows the later items so that the queue cannot run through all 1000 before the failure is
      // seen.
      if (item > 10) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    ADD_FAILURE() << "nothing thrown";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "item 10");
  }
  EXPECT_TRUE(queue.failed());
  // Zero shows that Run waited for every job to leave before it threw.
  EXPECT_EQ(running.load(), 0);
  EXPECT_LT(started.load(), 1000);
}

TEST(WorkQueue, OneWorkerStopsAtItsFirstFailure) {
  std::vector<std::size_t> done;
  WorkQueue queue(5);
  EXPECT_THROW(queue.Run(0,
                         [&](std::size_t item, unsigned) {
                           done.push_back(item);
                           if (item == 2) throw std::logic_error("two");
                         }),
               std::logic_error);
  // Item 2 is recorded before it throws, so it is in the list; 3 and 4 are never handed out.
  EXPECT_EQ(done, (std::vector<std::size_t>{0, 1, 2}));
}

// Beside the helpers the calling thread does its own work; a failure of
// that comes before the items', stops the helpers, and wakes them once.
TEST(WorkQueue, RunsTheCallersOwnWorkBesideTheHelpers) {
  std::atomic<int> wakes{0};
  std::atomic<int> items{0};
  WorkQueue queue(1000000, [&wakes] { wakes.fetch_add(1); });
  // 99 cannot be a real count here, so a value left unchanged would show that own was not called.
  unsigned told = 99;
  EXPECT_THROW(queue.RunBeside(
                   3,
                   [&](std::size_t, unsigned worker) {
                     if (worker == 0) ADD_FAILURE() << "an item on the calling thread";
                     // fetch_add gives the count before adding, so exactly one call, the sixth,
                     // throws.
                     if (items.fetch_add(1) == 5) throw std::logic_error("item");
                   },
                   [&](unsigned started) {
                     told = started;
                     while (!queue.failed()) std::this_thread::yield();
                     throw std::runtime_error("own");
                   }),
               std::runtime_error);
  EXPECT_LE(told, 3u);
  EXPECT_GE(told, 1u);
  // Two failures occur, the item's and then the caller's, but only the first wakes.
  EXPECT_EQ(wakes.load(), 1);
  EXPECT_LT(items.load(), 1000000);

  WorkQueue none(4);
  unsigned started_none = 99;
  none.RunBeside(
      0, [](std::size_t, unsigned) { ADD_FAILURE() << "no helper, no item"; },
      [&](unsigned started) { started_none = started; });
  EXPECT_EQ(started_none, 0u);
}

}  // namespace
}  // namespace tessark

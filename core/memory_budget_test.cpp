#include "core/memory_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace tessark {
namespace {

using std::chrono::milliseconds;

// Takes `bytes` on a thread of its own, holding them until told to let go.
class Taker {
 public:
  Taker(MemoryBudget& budget, std::uint64_t bytes)
      : account_(std::make_unique<MemoryBudget::Account>(budget)),
        thread_([this, bytes] {
          MemoryBudget::Grant grant = account_->Take(bytes);
          granted_.store(true);
          while (!release_.load()) std::this_thread::sleep_for(milliseconds(1));
        }) {}
  ~Taker() {
    Release();
    thread_.join();
  }
  // Whether the grant is given within `wait`.
  bool GrantedWithin(milliseconds wait) const {
    const auto end = std::chrono::steady_clock::now() + wait;
    while (!granted_.load()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(milliseconds(1));
    }
    return true;
  }
  void Release() { release_.store(true); }

 private:
  std::unique_ptr<MemoryBudget::Account> account_;
  std::atomic<bool> granted_{false};
  std::atomic<bool> release_{false};
  std::thread thread_;
};

constexpr milliseconds kAWhile{100};
constexpr milliseconds kLong{10000};

TEST(MemoryBudget, GrantsThatFitAreGivenAtOnceAndCounted) {
  MemoryBudget budget(100);
  Taker a(budget, 40);
  Taker b(budget, 60);
  EXPECT_TRUE(a.GrantedWithin(kLong));
  EXPECT_TRUE(b.GrantedWithin(kLong));
  EXPECT_EQ(budget.used(), 100u);
  a.Release();
  b.Release();
}

TEST(MemoryBudget, AGrantThatDoesNotFitWaitsUntilEnoughIsGivenBack) {
  MemoryBudget budget(100);
  auto a = std::make_unique<Taker>(budget, 70);
  ASSERT_TRUE(a->GrantedWithin(kLong));
  Taker b(budget, 50);
  EXPECT_FALSE(b.GrantedWithin(kAWhile));
  a.reset();
  EXPECT_TRUE(b.GrantedWithin(kLong));
  EXPECT_EQ(budget.used(), 50u);
}

// Larger than the whole budget: it waits for the others, then runs alone,
// and what comes after it waits for it.
TEST(MemoryBudget, AGrantLargerThanTheBudgetRunsAlone) {
  MemoryBudget budget(100);
  auto small = std::make_unique<Taker>(budget, 10);
  ASSERT_TRUE(small->GrantedWithin(kLong));
  auto big = std::make_unique<Taker>(budget, 500);
  EXPECT_FALSE(big->GrantedWithin(kAWhile));
  Taker later(budget, 10);  // would fit, but comes after the big one
  EXPECT_FALSE(later.GrantedWithin(kAWhile));
  small.reset();
  EXPECT_TRUE(big->GrantedWithin(kLong));
  EXPECT_FALSE(later.GrantedWithin(kAWhile));
  big.reset();
  EXPECT_TRUE(later.GrantedWithin(kLong));
}

// A file that holds a grant gets its next at once, past the budget if need
// be: two files that each need a second buffer never wait for each other.
TEST(MemoryBudget, AFileHoldingAGrantIsGivenItsNextAtOnce) {
  MemoryBudget budget(100);
  std::atomic<int> firsts{0};
  std::atomic<int> done{0};
  std::vector<std::thread> files;
  for (int i = 0; i < 2; ++i) {
    files.emplace_back([&] {
      MemoryBudget::Account account(budget);
      const MemoryBudget::Grant first = account.Take(50);
      firsts.fetch_add(1);
      while (firsts.load() < 2) std::this_thread::sleep_for(milliseconds(1));
      const MemoryBudget::Grant second = account.Take(40);
      done.fetch_add(1);
    });
  }
  for (std::thread& t : files) t.join();
  EXPECT_EQ(done.load(), 2);
  EXPECT_EQ(budget.used(), 0u);
}

}  // namespace
}  // namespace tessark

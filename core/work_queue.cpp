/*
 * Shares numbered items among threads through an atomic counter, so each item is taken at most
 * once. Run also works on the calling thread as worker 0; RunBeside gives that thread its own job.
 * After a failure no new items are started, and one exception is rethrown to the caller.
 */
#include "core/work_queue.h"

#include <utility>

#include "core/helper_threads.h"

namespace tessark {

WorkQueue::WorkQueue(std::size_t count, std::function<void()> on_failure)
    : count_(count), on_failure_(std::move(on_failure)) {}

void WorkQueue::Run(unsigned helpers,
                    const std::function<void(std::size_t item, unsigned worker)>& work) {
  {
    HelperThreads threads(helpers, [&](unsigned i) { Take(work, i + 1); });
    Take(work, 0);
  }
  // Reads the failure without the lock, so it must come after the helpers' scope has ended.
  RethrowFailure();
}

void WorkQueue::RunBeside(unsigned helpers,
                          const std::function<void(std::size_t item, unsigned worker)>& work,
                          const std::function<void(unsigned started)>& own) {
  {
    HelperThreads threads(helpers, [&](unsigned i) { Take(work, i + 1); });
    try {
      own(threads.size());
    } catch (...) {
      // Rank 0 comes before any item, whose rank is its number plus one.
      Fail(std::current_exception(), 0);
    }
  }
  RethrowFailure();
}

void WorkQueue::Take(const std::function<void(std::size_t, unsigned)>& work,
                     unsigned worker) noexcept {
  std::size_t item = 0;
  try {
    while (!failed_.load()) {
      item = next_.fetch_add(1);
      if (item >= count_) return;
      work(item, worker);
    }
  } catch (...) {
    Fail(std::current_exception(), item + 1);
  }
}

void WorkQueue::Fail(std::exception_ptr error, std::size_t rank) noexcept {
  bool first = false;
  {
    const std::lock_guard<std::mutex> lock(failure_lock_);
    first = !failure_;
    // Among several failures the lowest rank wins, not the earliest.
    if (first || rank < failure_rank_) {
      failure_ = std::move(error);
      failure_rank_ = rank;
    }
    failed_.store(true);
  }
  // Called once at most, and with the lock released.
  if (first && on_failure_) on_failure_();
}

void WorkQueue::RethrowFailure() const {
  if (failure_) std::rethrow_exception(failure_);
}

}  // namespace tessark

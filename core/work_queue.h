// Items of work 0 .. count - 1 (the bands of a picture, the files of a
// batch) shared out among the calling thread and helper threads: each
// worker takes the next item in turn until none is left. The first failure
// of any worker stops everyone before their next item; once all have
// stopped, a failure is thrown on the calling thread: of the failures, that
// of the earliest item. Items are handed out in order, so where each item
// taken is carried through, that is the failure one thread doing the items
// in order would have met first.
//
// The helpers are HelperThreads (helper_threads.h): fewer of them may
// start than asked for, in which case the ones there are take the items.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>

namespace tessark {

class WorkQueue {
 public:
  // `on_failure`, which must not throw, is called once, on the failing
  // thread, when the first failure is kept: for waking workers that wait on
  // something of the caller's, which should then see failed().
  explicit WorkQueue(std::size_t count, std::function<void()> on_failure = {});
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // Runs work(item, worker) for the items, on the calling thread (worker 0)
  // and up to `helpers` helper threads (workers 1 .. helpers), until none
  // is left or one has failed; then throws the first failure, if any.
  void Run(unsigned helpers, const std::function<void(std::size_t item, unsigned worker)>& work);

  // As Run, but the calling thread takes no items: it runs own(started),
  // `started` being how many helpers there are (possibly none), while the
  // helpers (workers 1 .. started) take the items. A failure of own stops
  // the helpers as theirs do, and comes before any item's.
  void RunBeside(unsigned helpers,
                 const std::function<void(std::size_t item, unsigned worker)>& work,
                 const std::function<void(unsigned started)>& own);

  // Whether a worker has failed; no item is handed out after that.
  bool failed() const { return failed_.load(); }

 private:
  void Take(const std::function<void(std::size_t, unsigned)>& work, unsigned worker) noexcept;
  // Keeps `error` unless an earlier one is kept: `rank` 0 for the calling
  // thread's own work, item + 1 for an item's.
  void Fail(std::exception_ptr error, std::size_t rank) noexcept;
  void RethrowFailure() const;

  const std::size_t count_;
  std::function<void()> on_failure_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> failed_{false};
  std::mutex failure_lock_;
  std::exception_ptr failure_;
  std::size_t failure_rank_ = 0;
};

}  // namespace tessark

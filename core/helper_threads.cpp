/*
 * Each thread is created at once but waits on `go_`; the constructor opens that gate when creation
 * has ended, and Join() waits for the threads that exist.
 */
#include "core/helper_threads.h"

#include <system_error>
#include <utility>

namespace tessark {

HelperThreads::HelperThreads(unsigned count, std::function<void(unsigned)> work)
    : work_(std::move(work)) {
  threads_.reserve(count);
  try {
    for (unsigned i = 0; i < count; ++i) {
      try {
        threads_.emplace_back([this, i] {
          {
            std::unique_lock<std::mutex> lock(lock_);
            started_.wait(lock, [this] { return go_; });
          }
          work_(i);
        });
      } catch (const std::system_error&) {
        break;  // no more threads to be had: the ones there are do the work
      }
    }
  } catch (...) {
    // Threads already made are waiting for `go_`, so they must be released before the join, or it
    // would never return.
    Start();
    Join();
    throw;
  }
  Start();
}

HelperThreads::~HelperThreads() { Join(); }

void HelperThreads::Start() {
  {
    const std::lock_guard<std::mutex> lock(lock_);
    go_ = true;
  }
  started_.notify_all();
}

void HelperThreads::Join() {
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
}

}  // namespace tessark

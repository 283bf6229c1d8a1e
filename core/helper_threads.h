// Threads that help the calling thread with one piece of work (the bands
// of one picture, the files of a batch): up to `count` of them, fewer where
// the system has no more threads to give, in which case the calling thread
// and the ones there are do the work.
//
// They start their work together, once all of them exist: a new thread's
// stack is a new mapping, which can wait milliseconds while running threads
// fault in their memory (a fresh process took 0.2 to 3.7 ms to start five).
// The start is a mutex and a condition variable, not an atomic wait, which
// MinGW's runtime can leave asleep.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tessark {

class HelperThreads {
 public:
  // Starts the helpers; helper i runs work(i), which must not throw.
  HelperThreads(unsigned count, std::function<void(unsigned)> work);
  // Joins what Join() has not.
  ~HelperThreads();
  HelperThreads(const HelperThreads&) = delete;
  HelperThreads& operator=(const HelperThreads&) = delete;

  // How many started.
  unsigned size() const { return static_cast<unsigned>(threads_.size()); }
  // Waits until every helper has finished its work.
  void Join();

 private:
  void Start();

  std::function<void(unsigned)> work_;
  std::mutex lock_;
  std::condition_variable started_;
  bool go_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace tessark

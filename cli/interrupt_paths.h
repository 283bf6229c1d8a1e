// The temporary files to remove should an interrupt end the process, for
// several StagedFiles written at once (a batch on several threads). A
// signal handler reads the table without locks, so each slot is claimed,
// filled and published with atomics; a path that does not fit, or finds no
// free slot, is simply not cleaned up on an interrupt. Declared constinit,
// the table is all zeros in the program's image and costs a process
// nothing until a slot is used (made at start-up, it touched 64 pages).
//
// The handler runs while other threads go on: a thread that armed a name
// and linked it after the handler's pass had gone by would leave that file
// behind. So every change to the table and every step that makes or
// removes a temporary name is done inside a Naming section, and the
// handler first closes the table (Close): no section starts after that,
// and the handler waits for those under way before it removes what is
// armed. A section must not be interrupted by the handler on its own
// thread (which would wait for it for ever): on POSIX the signals are held
// meanwhile; Windows runs its handler on a thread of its own.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>

namespace tessark {

class InterruptPaths {
 public:
  // One for each file a batch may write at once (-j is at most 256, and
  // each job stages one file at a time), so that no temporary file of a
  // batch is left behind by an interrupt. All zeros until used, the table
  // costs nothing for its size.
  static constexpr std::size_t kSlots = 256;
  static constexpr std::size_t kPathBytes = 4096;

  // While alive, the calling thread may arm, disarm, and make or remove the
  // names it arms; entered() is false once the table is closed, when the
  // thread must do none of that (the process is ending).
  class Naming {
   public:
    explicit Naming(InterruptPaths& paths) : paths_(paths) {
      paths_.busy_.fetch_add(1);
      if (paths_.closed_.load()) {
        Leave();
      } else {
        entered_ = true;
      }
    }
    ~Naming() {
      if (entered_) Leave();
    }
    Naming(const Naming&) = delete;
    Naming& operator=(const Naming&) = delete;
    bool entered() const { return entered_; }

   private:
    void Leave() { paths_.busy_.fetch_sub(1); }
    InterruptPaths& paths_;
    bool entered_ = false;
  };

  // For the handler: no Naming section starts from now on; returns once
  // those under way have ended. `pause` is called while waiting (it must be
  // safe in a signal handler).
  template <typename Pause>
  void Close(Pause pause) {
    closed_.store(true);
    while (busy_.load() > 0) pause();
  }

  // Publishes `path`; returns its slot, or -1 where it is not kept.
  int Arm(const std::string& path) {
    if (path.size() >= kPathBytes) return -1;
    for (std::size_t i = 0; i < kSlots; ++i) {
      int expected = kFree;
      if (slots_[i].state.compare_exchange_strong(expected, kFilling)) {
        std::memcpy(slots_[i].path, path.c_str(), path.size() + 1);
        slots_[i].state.store(kArmed);
        return static_cast<int>(i);
      }
    }
    return -1;
  }

  void Disarm(int slot) {
    if (slot >= 0) slots_[static_cast<std::size_t>(slot)].state.store(kFree);
  }

  // For the handler, after Close: calls remove(path) for every published
  // path.
  template <typename Remove>
  void RemoveAll(Remove remove) {
    for (Slot& slot : slots_) {
      if (slot.state.load() == kArmed) remove(slot.path);
    }
  }

 private:
  enum : int { kFree, kFilling, kArmed };
  struct Slot {
    std::atomic<int> state{kFree};
    char path[kPathBytes] = {};
  };
  static_assert(std::atomic<int>::is_always_lock_free, "read from a signal handler");
  static_assert(std::atomic<bool>::is_always_lock_free, "read from a signal handler");
  Slot slots_[kSlots];
  std::atomic<int> busy_{0};         // Naming sections under way
  std::atomic<bool> closed_{false};  // by the handler, for good
};

}  // namespace tessark

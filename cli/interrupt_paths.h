// The temporary files to remove should an interrupt end the process, for
// several StagedFiles written at once (a batch on several threads). A
// signal handler reads the table without locks, so each slot is claimed,
// filled and published with atomics; a path that does not fit, or finds no
// free slot, is simply not cleaned up on an interrupt. Declared constinit,
// the table is all zeros in the program's image and costs a process
// nothing until a slot is used (made at start-up, it touched 64 pages).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>

namespace tessark {

class InterruptPaths {
 public:
  static constexpr std::size_t kSlots = 64;
  static constexpr std::size_t kPathBytes = 4096;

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

  // For the handler: calls remove(path) for every published path.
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
  Slot slots_[kSlots];
};

}  // namespace tessark

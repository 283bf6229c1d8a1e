#include "core/memory_budget.h"

namespace tessark {

MemoryBudget::Grant MemoryBudget::Account::Take(std::uint64_t bytes) {
  MemoryBudget& b = budget_;
  std::unique_lock<std::mutex> lock(b.lock_);
  if (held_ == 0) {
    // Nothing held by this file: wait for the request's turn, then for
    // room (or, for a request larger than the budget, for everyone else to
    // be done).
    const std::uint64_t ticket = b.next_ticket_++;
    b.given_back_.wait(lock, [&] {
      return ticket == b.serving_ && (b.used_ + bytes <= b.limit_ || b.used_ == 0);
    });
    ++b.serving_;
    b.given_back_.notify_all();  // the next in turn may fit too
  }
  b.used_ += bytes;
  held_ += bytes;
  return Grant(this, bytes);
}

void MemoryBudget::Account::Give(std::uint64_t bytes) noexcept {
  {
    const std::lock_guard<std::mutex> lock(budget_.lock_);
    budget_.used_ -= bytes;
    held_ -= bytes;
  }
  budget_.given_back_.notify_all();
}

std::uint64_t MemoryBudget::used() const {
  const std::lock_guard<std::mutex> lock(lock_);
  return used_;
}

}  // namespace tessark

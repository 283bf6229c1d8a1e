// The memory that whole-picture buffers of the files converted at once (a
// batch on several threads) may take together. Each file converts with an
// Account of the budget; a decoder that must hold a whole picture (an
// interlaced PNG or GIF, a WebP, a TIFF band, a turned picture) takes a
// grant for its buffer before it allocates it and gives it back with the
// buffer:
//   - a grant that fits what is left is given at once;
//   - one that does not waits until enough is given back, in the order the
//     requests came, so that a large one is not passed for ever by small
//     ones;
//   - one larger than the whole budget waits until no other file holds
//     anything, then runs alone;
//   - a file that already holds a grant (one needing a second buffer, such
//     as a turned picture over its decoded one) is given the next at once,
//     so that no two files ever wait for each other.
// The bound holds whatever the number of threads and files: the grants,
// not the threads, are counted.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace tessark {

class MemoryBudget {
 public:
  explicit MemoryBudget(std::uint64_t limit) : limit_(limit) {}
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  class Account;

  // Bytes held until destroyed (or moved from); an empty grant holds none.
  class Grant {
   public:
    Grant() = default;
    Grant(Grant&& other) noexcept : account_(other.account_), bytes_(other.bytes_) {
      other.account_ = nullptr;
    }
    Grant& operator=(Grant&& other) noexcept {
      if (this != &other) {
        Release();
        account_ = other.account_;
        bytes_ = other.bytes_;
        other.account_ = nullptr;
      }
      return *this;
    }
    ~Grant() { Release(); }
    std::uint64_t bytes() const { return account_ ? bytes_ : 0; }

   private:
    friend class Account;
    Grant(Account* account, std::uint64_t bytes) : account_(account), bytes_(bytes) {}
    void Release() noexcept;
    Account* account_ = nullptr;
    std::uint64_t bytes_ = 0;
  };

  // What one file holds of the budget. Outlives the file's grants.
  class Account {
   public:
    explicit Account(MemoryBudget& budget) : budget_(budget) {}
    Account(const Account&) = delete;
    Account& operator=(const Account&) = delete;
    // Waits as above, then grants `bytes`.
    Grant Take(std::uint64_t bytes);

   private:
    friend class Grant;
    void Give(std::uint64_t bytes) noexcept;
    MemoryBudget& budget_;
    std::uint64_t held_ = 0;  // under the budget's lock
  };

  std::uint64_t limit() const { return limit_; }
  // What the grants hold now, for tests.
  std::uint64_t used() const;

 private:
  const std::uint64_t limit_;
  mutable std::mutex lock_;
  std::condition_variable given_back_;
  std::uint64_t used_ = 0;
  std::uint64_t next_ticket_ = 0;  // of the next request that waits its turn
  std::uint64_t serving_ = 0;      // the ticket whose turn it is
};

inline void MemoryBudget::Grant::Release() noexcept {
  if (account_) account_->Give(bytes_);
  account_ = nullptr;
}

}  // namespace tessark

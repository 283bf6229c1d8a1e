// A system call that a signal interrupted before it did anything (it failed
// with EINTR) is simply made again: the one retry loop of the POSIX layer.
#pragma once

#include <cerrno>

namespace tessark {

// Calls `call` until it succeeds or fails other than with EINTR, and returns
// its last result; a result below zero is a failure, its cause in errno.
template <typename Call>
auto RetryOnEintr(Call call) {
  auto result = call();
  while (result < 0 && errno == EINTR) result = call();
  return result;
}

}  // namespace tessark

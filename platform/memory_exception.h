// Running out of memory, as the layer raises and reports it. It is a
// std::bad_alloc, so code that handles the standard library's failure
// handles it too.
#pragma once

#include <new>

class CMemoryException : public std::bad_alloc {
 public:
  const char* what() const noexcept override { return "out of memory"; }
};

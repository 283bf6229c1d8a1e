// Move-only owners of the system's handles: one type per kind of handle,
// each knowing its own "no handle" value and how to give a handle back.
// An owner closes what it holds when it ends, on every path out of a scope,
// the exception path included; a destructor never throws and ignores the
// system's answer. Close() is for callers that must learn of a failed close
// (a write the system reports only then).
#pragma once

#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

namespace tessark {

// Traits: `Handle`, `Invalid()` (the value that holds nothing) and
// `Close(handle)`, which returns whether the system closed it.
template <typename Traits>
class ScopedHandle {
 public:
  using Handle = typename Traits::Handle;

  ScopedHandle() noexcept = default;
  explicit ScopedHandle(Handle handle) noexcept : handle_(handle) {}
  ~ScopedHandle() { reset(); }

  ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.release()) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  Handle get() const noexcept { return handle_; }
  bool valid() const noexcept { return handle_ != Traits::Invalid(); }
  explicit operator bool() const noexcept { return valid(); }

  // Hands the handle over to the caller; the owner is empty afterwards.
  Handle release() noexcept { return std::exchange(handle_, Traits::Invalid()); }

  // Closes what is held (if anything) and takes `handle` instead.
  void reset(Handle handle = Traits::Invalid()) noexcept {
    const Handle old = std::exchange(handle_, handle);
    if (old != Traits::Invalid()) Traits::Close(old);
  }

  // Closes now and reports whether the system did; the owner is empty
  // afterwards either way, and an empty owner reports success.
  bool Close() noexcept {
    const Handle old = release();
    return old == Traits::Invalid() || Traits::Close(old);
  }

 private:
  Handle handle_ = Traits::Invalid();
};

#ifdef _WIN32
// Handles that CreateFile and its kin return: INVALID_HANDLE_VALUE is none.
struct FileHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static bool Close(Handle handle) noexcept { return CloseHandle(handle) != FALSE; }
};
// Process, thread and other kernel objects: a null handle is none.
struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() noexcept { return nullptr; }
  static bool Close(Handle handle) noexcept { return CloseHandle(handle) != FALSE; }
};
using FileHandle = ScopedHandle<FileHandleTraits>;
using KernelHandle = ScopedHandle<KernelHandleTraits>;
// An open file, whichever way the platform holds one.
using SystemFile = FileHandle;
#else
// File descriptors: -1 is none.
struct FdTraits {
  using Handle = int;
  static constexpr Handle Invalid() noexcept { return -1; }
  static bool Close(Handle fd) noexcept;
};
using UniqueFd = ScopedHandle<FdTraits>;
using SystemFile = UniqueFd;
#endif

}  // namespace tessark

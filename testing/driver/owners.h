// Owners, in the manner of platform/scoped_handle.h, of what the driver, its
// probe DLL and its fixture borrow from the system besides kernel handles
// (KernelHandle owns those): a view of a file mapping, a message hook and a
// loaded module. Each gives back what it holds when it ends, on every path.
#pragma once

#include <windows.h>

#include "platform/scoped_handle.h"

namespace tessark::driver {

struct MappedViewTraits {
  using Handle = void*;
  static Handle Invalid() noexcept { return nullptr; }
  static bool Close(Handle view) noexcept { return UnmapViewOfFile(view) != FALSE; }
};
using MappedView = ScopedHandle<MappedViewTraits>;

struct HookTraits {
  using Handle = HHOOK;
  static Handle Invalid() noexcept { return nullptr; }
  static bool Close(Handle hook) noexcept { return UnhookWindowsHookEx(hook) != FALSE; }
};
using Hook = ScopedHandle<HookTraits>;

struct ModuleTraits {
  using Handle = HMODULE;
  static Handle Invalid() noexcept { return nullptr; }
  static bool Close(Handle module) noexcept { return FreeLibrary(module) != FALSE; }
};
using Module = ScopedHandle<ModuleTraits>;

}  // namespace tessark::driver

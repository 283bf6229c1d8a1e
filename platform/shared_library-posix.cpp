#include "platform/shared_library.h"

#include <dlfcn.h>

namespace tessark {
namespace {

std::string LoaderError(const char* fallback) {
  const char* why = dlerror();
  return why != nullptr ? why : fallback;
}

}  // namespace

SharedLibrary::SharedLibrary(const char* soname)
    // Local: the library's symbols stay out of the way of everything loaded
    // later. Never closed: see the header.
    : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)), soname_(soname) {
  if (handle_ == nullptr) throw SharedLibraryError(LoaderError(soname));
}

void* SharedLibrary::Find(const char* symbol) const {
  dlerror();  // a null symbol is told from a missing one by dlerror alone
  void* address = dlsym(handle_, symbol);
  if (address == nullptr) {
    throw SharedLibraryError(LoaderError((soname_ + ": no symbol " + symbol).c_str()));
  }
  return address;
}

}  // namespace tessark

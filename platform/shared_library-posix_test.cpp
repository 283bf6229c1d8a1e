/*
 * Loads the C library by name at run time and calls one of its functions, then checks that a
 * missing library and a missing symbol each raise an error naming what could not be found.
 */
#include "platform/shared_library.h"

#include <gnu/lib-names.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tessark {
namespace {

TEST(SharedLibrary, BindsAFunctionThatCallsThrough) {
  const SharedLibrary library(LIBC_SO);
  // Bind deduces its function type from this pointer, so the declaration fixes the signature used
  // for the call.
  decltype(&std::strlen) length = nullptr;
  library.Bind(length, "strlen");
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length("seven c"), 7u);
}

TEST(SharedLibrary, RefusalsNameTheLibraryOrTheSymbol) {
  const struct {
    const char* soname;
    const char* symbol;  // null: the library itself fails
    const char* named;   // what the message must name
  } cases[] = {
      {"libtessark-no-such-library.so.9", nullptr, "libtessark-no-such-library.so.9"},
      {LIBC_SO, "tessark_no_such_symbol", "tessark_no_such_symbol"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    try {
      const SharedLibrary library(c.soname);
      // In the row without a symbol the constructor must throw, so getting this far fails the
      // test.
      ASSERT_NE(c.symbol, nullptr) << "the library loaded";
      void (*call)() = nullptr;
      library.Bind(call, c.symbol);
      FAIL() << "the symbol was found";
    } catch (const SharedLibraryError& error) {
      EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace tessark

#include "input/codec_library.h"

#include <gnu/lib-names.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tessark {
namespace {

#define TEST_CALLS(X) X(strlen) X(strspn)
struct TestCalls {
  TEST_CALLS(TESSARK_CODEC_CALL)
};

TEST(CodecLibrary, LoadsEveryListedCall) {
  const TestCalls loaded = LoadCodecCalls<TestCalls>("TEST", [](TestCalls& calls) {
    const SharedLibrary library(LIBC_SO);
    TEST_CALLS(TESSARK_BIND_CODEC_CALL)
  });
  EXPECT_EQ(loaded.strlen("four"), 4u);
  EXPECT_EQ(loaded.strspn("aab", "a"), 2u);
}

// A library that is not there refuses the picture as any other fault does:
// a PictureError naming the format and the loader's reason, which names the
// library.
TEST(CodecLibrary, AMissingLibraryRefusesThePicture) {
  try {
    LoadCodecCalls<TestCalls>("PNG", [](TestCalls& calls) {
      const SharedLibrary library("libtessark-missing.so.0");
      TEST_CALLS(TESSARK_BIND_CODEC_CALL)
    });
    FAIL() << "loaded";
  } catch (const PictureError& error) {
    const std::string what = error.what();
    EXPECT_EQ(what.rfind("PNG pictures need a library that cannot be loaded: ", 0), 0u) << what;
    EXPECT_NE(what.find("libtessark-missing.so.0"), std::string::npos) << what;
  }
}

}  // namespace
}  // namespace tessark

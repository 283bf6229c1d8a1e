/*
 * Runs a table of names through PrintableName and compares each result with the expected text.
 */
#include "cli/printable_name.h"

#include <gtest/gtest.h>

namespace tessark {
namespace {

struct NameCase {
  std::string name;
  std::string printed;
};

TEST(PrintableNameTest, ControlCharactersAreEscapedAndTheRestKept) {
  // The NUL case gives its length, 5, because a string built from the bare literal would stop at
  // "nul".
  const NameCase cases[] = {
      {"cat.bmp", "cat.bmp"},
      {"a\nb.png", "a\\nb.png"},
      {"red\x1b[31m.png", "red\\x1B[31m.png"},
      {"tab\there", "tab\\there"},
      {"cr\r", "cr\\r"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"del\x7f", "del\\x7F"},
      {"back\\slash\\dir\\c.bmp", "back\\slash\\dir\\c.bmp"},
      {"caf\xc3\xa9.png", "caf\xc3\xa9.png"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(PrintableName(c.name), c.printed) << c.printed;
}

}  // namespace
}  // namespace tessark

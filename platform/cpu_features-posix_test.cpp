// What the compiler's check says of the processor, against the features the
// kernel lists for it (which it clears where it does not save the registers
// they need).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "platform/cpu_features.h"

namespace tessark {
namespace {

// The words of the first "flags" line of /proc/cpuinfo; none where there is
// no such line (another kind of processor, or no /proc).
std::set<std::string> KernelCpuFlags() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    const std::size_t colon = line.find(':');
    if (line.rfind("flags", 0) != 0 || colon == std::string::npos) continue;
    std::istringstream words(line.substr(colon + 1));
    return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
  }
  return {};
}

TEST(CpuFeatures, AgreeWithTheKernel) {
  const std::set<std::string> flags = KernelCpuFlags();
  if (flags.empty()) GTEST_SKIP() << "skipped: /proc/cpuinfo lists no x86 flags here";
  EXPECT_EQ(HasSsse3(), flags.count("ssse3") == 1);
  EXPECT_EQ(HasAvx2(), flags.count("avx2") == 1);
}

}  // namespace
}  // namespace tessark

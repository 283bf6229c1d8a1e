/*
 * Drives the buffer with a sink that records each Put as its own string, so the tests see where
 * the output was cut and what a failed write leaves behind.
 */
#include "core/output_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace tessark {
namespace {

class PieceSink final : public ByteSink {
 public:
  void Put(const char* data, std::size_t size) override {
    // Throws before recording, so a refused piece leaves no trace in `pieces`.
    if (fail) throw std::runtime_error("full");
    pieces.emplace_back(data, size);
  }
  std::vector<std::string> pieces;
  bool fail = false;
};

TEST(OutputBuffer, PassesOnWholePiecesOnlyWhenFullOrFlushed) {
  PieceSink sink;
  OutputBuffer out(sink, 8);
  out.Append("abcde");
  out.Append('f');
  EXPECT_TRUE(sink.pieces.empty());
  out.Append("ghi");  // does not fit: "abcdef" goes first
  EXPECT_EQ(sink.pieces, std::vector<std::string>{"abcdef"});
  char* room = out.Reserve(20);  // larger than the buffer: it grows
  std::memcpy(room, "0123456789abcdefghij", 20);
  out.Commit(20);
  // 6 and 3 bytes passed on, plus 20 still buffered.
  EXPECT_EQ(out.total(), 29u);
  out.Flush();
  // Nothing is left for the second flush, so it adds no empty piece.
  out.Flush();
  EXPECT_EQ(sink.pieces, (std::vector<std::string>{"abcdef", "ghi", "0123456789abcdefghij"}));
  out.Append("");
  out.Flush();
  EXPECT_EQ(sink.pieces.size(), 3u);
}

TEST(OutputBuffer, AFailedSinkLeavesTheBytesUncounted) {
  PieceSink sink;
  OutputBuffer out(sink, 4);
  out.Append("abc");
  sink.fail = true;
  EXPECT_THROW(out.Flush(), std::runtime_error);
  EXPECT_EQ(out.total(), 3u);
  sink.fail = false;
  out.Flush();
  EXPECT_EQ(sink.pieces, std::vector<std::string>{"abc"});
  EXPECT_EQ(out.total(), 3u);
}

}  // namespace
}  // namespace tessark

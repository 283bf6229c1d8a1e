/*
 * Throws an exception that mixes in ReportableFailure and checks the box recorded for it: the
 * text, icon and caption. The exception supplies a text number and a path; the layer's text takes
 * the path in place of its "%1".
 */
#include "platform/framework/reportable.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

#include "platform/framework/exception.h"
#include "platform/framework/layer_ids.h"
#include "platform/framework/test_support-win32.h"

namespace tessark::testing {
namespace {

// A module's own failure, as a loader below the layer would declare it.
class UnreadableFile : public std::runtime_error, public ReportableFailure {
 public:
  explicit UnreadableFile(std::string path)
      : std::runtime_error("unreadable"), path_(std::move(path)) {}
  unsigned ReportTextId() const noexcept override { return IDS_LAYER_BITMAP_UNREADABLE; }
  std::string ReportSubject() const override { return path_; }

 private:
  std::string path_;
};

TEST(ReportableFailure, IsShownWithTheStopIconAndTheLayersTextNamingTheSubject) {
  TestApp app;
  Recorder recorder;
  try {
    throw UnreadableFile(Ansi(L"C:\\图片\\notes.bmp"));
  } catch (...) {
    // Takes no argument, so it has to run inside the handler, while the exception is still the
    // current one.
    ReportCurrentException();
  }
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].text, Ansi(L"无法将 C:\\图片\\notes.bmp 作为位图读取。"));
  EXPECT_EQ(recorder.boxes[0].type, static_cast<UINT>(MB_ICONSTOP));
  EXPECT_EQ(recorder.boxes[0].caption, "conv");
}

}  // namespace
}  // namespace tessark::testing

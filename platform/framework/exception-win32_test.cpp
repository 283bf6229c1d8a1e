/*
 * Checks the texts made for file errors and how exceptions reach a message box. Every test first
 * makes a TestApp. Expected texts are written as wide literals and converted by Ansi, or loaded
 * from the resources; the tests that report read the boxes back from the Recorder.
 */
#include "platform/framework/exception.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ansi_code_page.h"
#include "platform/file.h"
#include "platform/framework/layer_ids.h"
#include "platform/framework/test_support-win32.h"

namespace tessark::testing {
namespace {

TEST(FileErrorMessage, EveryCauseHasItsOwnTextNamingTheFile) {
  TestApp app;
  std::string previous;
  for (int cause = 0; cause < CFileException::kCauseCount; ++cause) {
    SCOPED_TRACE(cause);
    const std::string text = FileErrorMessage(cause, "C:\\out\\cat.txt");
    EXPECT_NE(text.find("C:\\out\\cat.txt"), std::string::npos) << text;
    // A placeholder still in the text would mean that the name was not put in.
    EXPECT_EQ(text.find("%1"), std::string::npos);
    // Compares each text with the one before it, so neighbouring causes must differ.
    EXPECT_NE(text, previous);
    previous = text;
  }
}

TEST(FileErrorMessage, TextsThatAreGivenAreUsedAsTheyStand) {
  TestApp app;
  EXPECT_EQ(FileErrorMessage(CFileException::accessDenied, "C:\\a b\\cat.txt"),
            Ansi(L"对 C:\\a b\\cat.txt 的存取被拒绝。"));
  EXPECT_EQ(LoadResourceString(IDS_LAYER_OUT_OF_MEMORY), Ansi(L"内存不足。"));
  EXPECT_EQ(LoadResourceString(IDS_LAYER_HELP_FAILED), Ansi(L"启动帮助失败。"));
  // Loaded without formatting, so the placeholder is still there.
  EXPECT_EQ(LoadResourceString(IDS_LAYER_BITMAP_UNREADABLE), Ansi(L"无法将 %1 作为位图读取。"));
}

TEST(FileErrorMessage, WithoutANameTheUnnamedFileTextTakesItsPlace) {
  TestApp app;
  const std::string unnamed = LoadResourceString(IDS_LAYER_UNNAMED_FILE);
  // If the text were missing, the comparison below could pass with a gap where the name belongs.
  ASSERT_FALSE(unnamed.empty());
  EXPECT_EQ(FileErrorMessage(CFileException::accessDenied, ""),
            Ansi(L"对 ") + unnamed + Ansi(L" 的存取被拒绝。"));
}

TEST(FileErrorMessage, AnUnknownCauseReadsAsTheGenericOne) {
  TestApp app;
  // These two values try the range check of FileErrorMessage from above and from below.
  EXPECT_EQ(FileErrorMessage(15, "f"), FileErrorMessage(CFileException::generic, "f"));
  EXPECT_EQ(FileErrorMessage(-1, "f"), FileErrorMessage(CFileException::generic, "f"));
}

TEST(FileErrorMessage, IsAtMost511BytesAndEndsOnACharacter) {
  TestApp app;
  // The name alone has 3 + 600 + 4 = 607 bytes, more than the limit.
  const std::string long_name = "C:\\" + std::string(600, 'x') + ".txt";
  const std::string text = FileErrorMessage(CFileException::accessDenied, long_name);
  EXPECT_EQ(text.size(), 511u);
  EXPECT_EQ(text.substr(0, 2), Ansi(L"对"));

  // A name of double-byte characters: the cut falls between two of them.
  std::wstring wide_name = L"C:\\";
  for (int i = 0; i < 300; ++i) wide_name += L"图";
  const std::string gbk_name = Ansi(wide_name.c_str());
  const std::string cut = FileErrorMessage(CFileException::accessDenied, gbk_name);
  EXPECT_LE(cut.size(), 511u);
  // In code page 936 the text before the first repeated character takes 6 bytes. That leaves 505
  // of the 511, room for 252 characters of two bytes, so the cut falls at 510.
  EXPECT_GE(cut.size(), 510u);
  // Every byte from the name's start pairs up into whole characters.
  const std::size_t name_start = Ansi(L"对 C:\\").size();
  ASSERT_GT(cut.size(), name_start);
  EXPECT_EQ((cut.size() - name_start) % 2, 0u);
  // The last two bytes must be one character, so the first of them has to be a lead byte.
  EXPECT_TRUE(IsAnsiLeadByte(static_cast<unsigned char>(cut[cut.size() - 2])));
}

TEST(ReportError, ShowsTheMessageWithTheGivenIconCaptionedWithTheTitle) {
  TestApp app;
  Recorder recorder;
  const CFileException failure(CFileException::sharingViolation, 32, "C:\\out\\cat.txt");
  failure.ReportError(MB_ICONSTOP);
  // No type is passed, so the box gets the default one.
  CNamedFileException(IDS_LAYER_BITMAP_UNREADABLE, "C:\\in\\x.bmp").ReportError();
  ASSERT_EQ(recorder.boxes.size(), 2u);
  EXPECT_EQ(recorder.boxes[0].text, failure.GetErrorMessage());
  EXPECT_EQ(recorder.boxes[0].caption, "conv");
  EXPECT_EQ(recorder.boxes[0].type, static_cast<UINT>(MB_ICONSTOP));
  EXPECT_EQ(recorder.boxes[1].text, Ansi(L"无法将 C:\\in\\x.bmp 作为位图读取。"));
  EXPECT_EQ(recorder.boxes[1].type, static_cast<UINT>(MB_ICONEXCLAMATION))
      << "a box that names no icon gets the exclamation mark";
}

TEST(ReportCurrentException, ReportsFromACatchBlockAndNeverThrows) {
  TestApp app;
  Recorder recorder;
  // The box itself throws. If that got out of ReportCurrentException, which is noexcept, the
  // program would end.
  recorder.during_box = [] { throw std::runtime_error("a box that fails"); };
  try {
    throw CFileException(CFileException::badPath, 3, "C:\\no\\cat.txt");
  } catch (...) {
    ReportCurrentException();
  }
  // The failure inside the box must not bring up a second one.
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].text, FileErrorMessage(CFileException::badPath, "C:\\no\\cat.txt"));
}

}  // namespace
}  // namespace tessark::testing

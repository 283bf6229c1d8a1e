/*
 * Runs CFileDialog against fake open and save functions placed in ActiveFileDialogCalls(), so no
 * system dialog appears. The fixture saves the call table, swaps the fakes in before each test and
 * puts the saved table back afterwards. A test sets FakeDialog's static answer, path, title and
 * version, runs the dialog and then checks both what the fake was given and what the dialog's
 * getters return. The version has to be set before a CFileDialog is constructed, since the
 * constructor chooses the style flags from it.
 */
#include "platform/framework/file_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/framework/test_support-win32.h"

namespace tessark::testing {
namespace {

// Stands in for the system's dialogs: records what it was given and answers
// like the user confirming `path` (with `title` stored in the name buffer
// the way the system would store it).
struct FakeDialog {
  static inline OPENFILENAMEA seen{};
  static inline std::string filter_seen;
  static inline int open_calls = 0;
  static inline int save_calls = 0;
  static inline BOOL answer = TRUE;
  static inline std::string path;
  static inline std::string title;
  static inline DWORD version = 6;

  // The structure is copied before anything is written to it, so `seen` shows the caller's
  // settings. Its pointers still lead into the CFileDialog, so once that object is gone only plain
  // values such as Flags and hwndOwner may be read.
  static void Fill(LPOPENFILENAMEA ofn) {
    seen = *ofn;
    filter_seen.clear();
    if (ofn->lpstrFilter != nullptr) {
      const char* p = ofn->lpstrFilter;
      while (*p != '\0') {  // up to the empty entry that closes the list
        // The length includes the terminator, so the zero bytes between entries reach filter_seen:
        // "a\0b\0\0" is recorded as the four bytes "a\0b\0".
        const std::size_t n = std::strlen(p) + 1;
        filter_seen.append(p, n);
        p += n;
      }
    }
    // A cancelled dialog writes to neither buffer, so the getters then see what the constructor
    // left there.
    if (!answer) return;
    // At most 259 of the 260 bytes are written; the last one keeps the zero from the constructor
    // and ends the string.
    std::strncpy(ofn->lpstrFile, path.c_str(), ofn->nMaxFile - 1);
    if (ofn->lpstrFileTitle != nullptr) {
      std::strncpy(ofn->lpstrFileTitle, title.c_str(), ofn->nMaxFileTitle - 1);
      // strncpy adds no terminator when the title fills the space, as a 74-byte name does: 63
      // bytes are stored and this zero closes them.
      ofn->lpstrFileTitle[ofn->nMaxFileTitle - 1] = '\0';
    }
  }
  static BOOL WINAPI Open(LPOPENFILENAMEA ofn) {
    ++open_calls;
    Fill(ofn);
    return answer;
  }
  static BOOL WINAPI Save(LPOPENFILENAMEA ofn) {
    ++save_calls;
    Fill(ofn);
    return answer;
  }
};

class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = ActiveFileDialogCalls();
    // The lambda reads `version` when it is called, so a test can still change it after SetUp().
    ActiveFileDialogCalls() = {&FakeDialog::Open, &FakeDialog::Save,
                               [] { return FakeDialog::version; }};
    // The path, title and recorded values carry over from the test before, so a test that confirms
    // a file sets its own path and title.
    FakeDialog::open_calls = FakeDialog::save_calls = 0;
    FakeDialog::answer = TRUE;
    FakeDialog::version = 6;
  }
  void TearDown() override { ActiveFileDialogCalls() = saved_; }

  TestApp app;
  FileDialogCalls saved_{};
};

constexpr DWORD kFlags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
// Each bar becomes one zero byte, so the final "||" yields the end of the last entry and the empty
// entry that closes the list.
const char kFilter[] = "\xCE\xBB\xCD\xBC\xCE\xC4\xBC\xFE(*.bmp)|*.bmp||";  // 位图文件(*.bmp)

TEST_F(FileDialogTest, OpenDialogGetsTheCallersSettingsAndTheLayersAdditions) {
  FakeDialog::path = "C:\\pics\\cat.bmp";
  FakeDialog::title = "cat.bmp";
  CFileDialog dialog(TRUE, nullptr, nullptr, kFlags, kFilter, nullptr);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(FakeDialog::open_calls, 1);
  EXPECT_EQ(FakeDialog::save_calls, 0);

  const OPENFILENAMEA& ofn = FakeDialog::seen;
  EXPECT_EQ(ofn.lStructSize, sizeof(OPENFILENAMEA));
  EXPECT_EQ(ofn.Flags, kFlags | OFN_ENABLEHOOK | OFN_EXPLORER);
  EXPECT_NE(ofn.lpfnHook, nullptr);
  EXPECT_EQ(ofn.nMaxFile, 260u);
  EXPECT_EQ(ofn.nMaxFileTitle, 64u);
  EXPECT_EQ(ofn.lpstrDefExt, nullptr);
  EXPECT_EQ(ofn.lpstrTitle, nullptr);
  EXPECT_EQ(ofn.lpstrInitialDir, nullptr);
  EXPECT_EQ(ofn.lpstrCustomFilter, nullptr);
  EXPECT_EQ(ofn.nFilterIndex, 0u) << "the first filter";
  EXPECT_EQ(ofn.hwndOwner, nullptr) << "no main window here";
  using namespace std::string_literals;
  // The `s` suffix keeps the embedded zeros in the expected value; a plain literal would end at
  // the first one.
  EXPECT_EQ(FakeDialog::filter_seen, "\xCE\xBB\xCD\xBC\xCE\xC4\xBC\xFE(*.bmp)\0*.bmp\0"s);

  EXPECT_EQ(dialog.GetPathName(), "C:\\pics\\cat.bmp");
  EXPECT_EQ(dialog.GetFileName(), "cat.bmp");
  EXPECT_EQ(dialog.GetFileTitle(), "cat");
}

TEST_F(FileDialogTest, TheNameBoxStartsEmptyWithoutAnInitialName) {
  FakeDialog::answer = FALSE;
  CFileDialog dialog(TRUE, nullptr, nullptr, kFlags, kFilter, nullptr);
  // The constructor copies nothing for a null name, so this relies on the path buffer being zeroed
  // beforehand.
  EXPECT_EQ(dialog.m_ofn.lpstrFile[0], '\0');
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(dialog.GetPathName(), "");
}

TEST_F(FileDialogTest, BelowVersionFourTheOldStyleWithItsHelpButton) {
  FakeDialog::version = 3;
  FakeDialog::path = "C:\\a.bmp";
  FakeDialog::title = "a.bmp";
  CFileDialog dialog(TRUE, nullptr, nullptr, kFlags, kFilter, nullptr);
  dialog.DoModal();
  // Comparing the whole flag word also proves that OFN_EXPLORER is absent.
  EXPECT_EQ(FakeDialog::seen.Flags, kFlags | OFN_ENABLEHOOK | OFN_SHOWHELP);
}

// The owner is filled in by DoModal(), not by the constructor, so the file dialog has to run while
// the main window exists, from inside its script.
TEST_F(FileDialogTest, TheMainWindowOwnsADialogGivenNoParent) {
  ScriptedDialog main;
  app.m_pMainWnd = &main;
  HWND main_window = nullptr;
  main.script = [&](ScriptedDialog& d) {
    main_window = d.m_hWnd;
    FakeDialog::answer = FALSE;
    CFileDialog dialog(TRUE, nullptr, nullptr, kFlags, kFilter, nullptr);
    dialog.DoModal();
    d.EndDialog(IDOK);
  };
  main.DoModal();
  EXPECT_EQ(FakeDialog::seen.hwndOwner, main_window);
}

struct NameCase {
  const char* what;
  const char* path;
  const char* stored_title;
  const char* name;
  const char* title;
};

// Deriving from FileDialogTest gives every case freshly installed fakes and reset counters.
class FileNameTest : public FileDialogTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(FileNameTest, NameAndTitleOfTheConfirmedFile) {
  const NameCase& c = GetParam();
  FakeDialog::path = c.path;
  FakeDialog::title = c.stored_title;
  CFileDialog dialog(TRUE, nullptr, nullptr, kFlags, kFilter, nullptr);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetFileName(), c.name) << c.what;
  EXPECT_EQ(dialog.GetFileTitle(), c.title) << c.what;
}

// The name has 74 bytes, more than the 63 that fit beside the terminator, while the 82-byte path
// fits its buffer. The cases hold bare pointers into these strings, so they must outlive the whole
// run.
const std::string kLongName = std::string(70, 'n') + ".bmp";
const std::string kLongPath = "C:\\pics\\" + kLongName;
const std::string kLongTitle(70, 'n');

INSTANTIATE_TEST_SUITE_P(
    Names, FileNameTest,
    ::testing::Values(
        NameCase{"plain", "C:\\pics\\cat.bmp", "cat.bmp", "cat.bmp", "cat"},
        NameCase{"two dots", "C:\\pics\\a.b.bmp", "a.b.bmp", "a.b.bmp", "a.b"},
        NameCase{"no dot", "C:\\pics\\picture", "picture", "picture", "picture"},
        NameCase{"dot in the folder only", "C:\\my.pics\\picture", "picture", "picture", "picture"},
        NameCase{"a GBK name with a backslash trail byte", "C:\\pics\\\x95\x5C.bmp", "\x95\x5C.bmp",
                 "\x95\x5C.bmp", "\x95\x5C"},
        // The system cuts a name longer than the 64-byte buffer; the full
        // path still holds it.
        NameCase{"a name too long for the buffer", kLongPath.c_str(), kLongName.c_str(),
                 kLongName.c_str(), kLongTitle.c_str()},
        NameCase{"nothing stored in the name buffer", "C:\\pics\\cat.bmp", "", "cat.bmp", "cat"}));

}  // namespace
}  // namespace tessark::testing

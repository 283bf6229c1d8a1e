// The convert command against stand-ins for the file dialog, the USER and
// GDI calls, the file calls and MessageBoxA, all logging to one list: its
// dialog settings, the order of every call from the dialog to the give-back,
// and each failure with the box the user sees and what is left on disk.
// The real dialogs and files are driven by the end-to-end tests.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/convert_dlg.h"
#include "input/bitmap_raster.h"
#include "platform/framework/exception.h"
#include "platform/framework/file_dialog.h"
#include "platform/framework/message_box.h"
#include "platform/framework/win_app.h"
#include "platform/memory_exception.h"
#include "res/resource_ids.h"
#include "testing/fake_file_calls.h"
#include "testing/fake_gdi-win32.h"

namespace tessark {
namespace {

// "位图文件" in code page 936.
const std::string kBitmapFile = "\xCE\xBB\xCD\xBC\xCE\xC4\xBC\xFE";

struct Box {
  std::string text;
  std::string caption;
  UINT type;
};

void RunOutOfMemory() { throw CMemoryException(); }

// What the stand-ins answer, and what they were asked. The USER and GDI
// calls answer for a 3 x 2 bitmap, and GetPixel raises CMemoryException on
// the read that fault_at_pixel names.
struct World : test_support::FakeGdi {
  World() {
    pixels = {0x000000, 0xFFFFFF, 0x0000FF, 0x808080, 0x00FF00, 0xFF0000};
    fault = &RunOutOfMemory;
    last_error = ERROR_FILE_NOT_FOUND;
    brief_log = true;
  }

  // The file dialog: confirmed with this path and name, or cancelled.
  bool confirm = true;
  std::string chosen_path = "C:\\pics\\cat.bmp";
  std::string chosen_name = "cat.bmp";
  OPENFILENAMEA seen{};
  std::string seen_filter;  // up to and including the closing double zero
  std::string seen_initial_name;

  // The portable decoder's check of the chosen file: passes, or refuses.
  bool check_refuses = false;

  // The file system: paths resolve to themselves, and the log is of the
  // command, in one list with the other calls.
  test_support::FakeFiles files = [] {
    test_support::FakeFiles answers;
    answers.full_path_prefix = "";
    answers.brief_log = true;
    return answers;
  }();

  std::vector<std::string> calls;
  std::vector<Box> boxes;
};
World* world = nullptr;

void Log(std::string call) { world->calls.push_back(std::move(call)); }

BOOL WINAPI FakeGetOpenFileName(LPOPENFILENAMEA ofn) {
  Log("GetOpenFileNameA");
  world->seen = *ofn;
  if (ofn->lpstrFilter != nullptr) {
    const char* end = ofn->lpstrFilter;
    while (end[0] != '\0' || end[1] != '\0') ++end;
    world->seen_filter.assign(ofn->lpstrFilter, end + 2);
  }
  world->seen_initial_name = ofn->lpstrFile;
  if (!world->confirm) return FALSE;
  std::strcpy(ofn->lpstrFile, world->chosen_path.c_str());
  std::strcpy(ofn->lpstrFileTitle, world->chosen_name.c_str());
  return TRUE;
}

BOOL WINAPI FakeGetSaveFileName(LPOPENFILENAMEA) {
  Log("GetSaveFileNameA");
  return FALSE;
}

DWORD FakeSystemVersion() { return 6; }

void FakeCheckBitmapFile(const std::string& path) {
  Log("CheckBitmapFile(" + path + ")");
  if (world->check_refuses) {
    throw BitmapLoadError(path, BitmapLoadStep::kDecode, 0, "RLE data size is 0");
  }
}

int WINAPI FakeMessageBox(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  Log("MessageBoxA");
  world->boxes.push_back(Box{text, caption, type});
  return IDOK;
}

class TestApp : public CWinApp {
 public:
  TestApp() {
    m_hInstance = ::GetModuleHandleA(nullptr);
    DeriveNames("C:\\Program Files\\Tessark\\Tessark.exe");
  }
};

// The dialog object without a window, pressed the way the layer's window
// procedure runs a handler: an exception that leaves it is reported.
class TestDialog : public CConvertDlg {
 public:
  // Whether the dialog's tables took the button's click.
  bool PressConvert() {
    LRESULT result = 0;
    try {
      return DispatchToMap(WM_COMMAND, MAKEWPARAM(IDC_CONVERT, BN_CLICKED), 0, result);
    } catch (...) {
      ReportCurrentException();
      return true;
    }
  }
};

class ConvertCommand : public ::testing::Test {
 private:
  FileDialogCalls saved_dialog_calls_ = ActiveFileDialogCalls();
  MessageBoxFunction saved_box_ = ActiveMessageBox();
  BitmapCheck saved_check_ = ActiveBitmapCheck();

 protected:
  ConvertCommand() {
    world = &state_;
    ActiveFileDialogCalls() = {&FakeGetOpenFileName, &FakeGetSaveFileName, &FakeSystemVersion};
    ActiveMessageBox() = &FakeMessageBox;
    ActiveBitmapCheck() = &FakeCheckBitmapFile;
  }
  ~ConvertCommand() override {
    ActiveFileDialogCalls() = saved_dialog_calls_;
    ActiveMessageBox() = saved_box_;
    ActiveBitmapCheck() = saved_check_;
    world = nullptr;
  }

  // A fresh run: the stand-ins' answers as given, nothing asked yet.
  void Reset(const World& answers) { state_ = answers; }

  TestApp app_;
  TestDialog dialog_;
  World state_;
  test_support::ScopedFakeGdi gdi_{state_, state_.calls};
  test_support::ScopedFakeFiles files_{state_.files, state_.calls};
};

// The file dialog confirmed with `path`, and the decoder's check of it.
std::vector<std::string> ChoseCalls(const std::string& path) {
  return {"GetOpenFileNameA", "CheckBitmapFile(" + path + ")"};
}
// LR_LOADFROMFILE | LR_DEFAULTSIZE = 80; IMAGE_BITMAP = 0. The dialog has
// no window here, so the DC is borrowed from NULL.
std::vector<std::string> LoadCalls(const std::string& path, int load) {
  const std::string n = std::to_string(load);
  return {"LoadImageA(NULL, " + path + ", 0, 0, 0, 80)", "GetObjectA(bitmap" + n + ", 24)",
          "GetDC(NULL)", "CreateCompatibleDC(windowDC" + n + ")",
          "SelectObject(memoryDC" + n + ", bitmap" + n + ")"};
}
std::vector<std::string> ReleaseCalls(int load) {
  const std::string n = std::to_string(load);
  return {"SelectObject(memoryDC" + n + ", previous" + n + ")", "DeleteObject(bitmap" + n + ")",
          "ReleaseDC(NULL, windowDC" + n + ")", "DeleteDC(memoryDC" + n + ")"};
}
// CREATE_ALWAYS = 2; FILE_SHARE_READ | FILE_SHARE_WRITE = 3.
std::vector<std::string> WriteCalls(const std::string& path, std::size_t bytes, int load) {
  const std::string n = std::to_string(load);
  return {"CreateFileA(" + path + ", 1, 3, 2)",
          "WriteFile(file" + n + ", " + std::to_string(bytes) + ")", "CloseHandle(file" + n + ")"};
}
std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

TEST_F(ConvertCommand, AsksForAnExistingBitmapFileWithTheOneFilter) {
  state_.confirm = false;
  EXPECT_TRUE(dialog_.PressConvert());

  const OPENFILENAMEA& ofn = state_.seen;
  EXPECT_EQ(state_.seen_filter, kBitmapFile + "(*.bmp)" + std::string("\0*.bmp\0\0", 8));
  EXPECT_EQ(ofn.Flags, static_cast<DWORD>(OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_ENABLEHOOK |
                                          OFN_EXPLORER));
  EXPECT_EQ(ofn.lpstrDefExt, nullptr);
  EXPECT_EQ(state_.seen_initial_name, "");
  EXPECT_EQ(ofn.nMaxFile, 260u);
  EXPECT_EQ(ofn.nMaxFileTitle, 64u);
  EXPECT_EQ(ofn.lpstrTitle, nullptr);
  EXPECT_EQ(ofn.lpstrInitialDir, nullptr);
  EXPECT_EQ(ofn.lpstrCustomFilter, nullptr);
  EXPECT_LE(ofn.nFilterIndex, 1u);
}

TEST_F(ConvertCommand, CancelDoesNothingAtAll) {
  state_.confirm = false;
  EXPECT_TRUE(dialog_.PressConvert());
  EXPECT_EQ(state_.calls, std::vector<std::string>{"GetOpenFileNameA"});
  EXPECT_TRUE(state_.boxes.empty());
}

TEST_F(ConvertCommand, LoadsRendersNamesWritesAndGivesBackInThatOrder) {
  EXPECT_TRUE(dialog_.PressConvert());
  EXPECT_EQ(state_.calls, Joined({ChoseCalls("C:\\pics\\cat.bmp"),
                                  LoadCalls("C:\\pics\\cat.bmp", 1),
                                  {"GetPixel(memoryDC1) x6"},
                                  WriteCalls("C:\\pics\\cat.txt", 10, 1),
                                  ReleaseCalls(1)}));
  EXPECT_EQ(state_.files.written, "# X\r\n/;M\r\n");
  EXPECT_TRUE(state_.boxes.empty()) << state_.boxes[0].text;
}

TEST_F(ConvertCommand, TheOutputIsNamedAfterTheChosenFile) {
  struct Case {
    const char* path;
    const char* name;
    const char* output;
  };
  const Case cases[] = {
      {"C:\\pics\\a.b.bmp", "a.b.bmp", "C:\\pics\\a.b.txt"},
      {"C:\\pics\\cat", "cat", "C:\\pics\\cat.txt"},
      {"C:\\x.y\\CAT.BMP", "CAT.BMP", "C:\\x.y\\CAT.txt"},
      // 图 is 0xCD 0xBC; a name of double-byte characters keeps them whole.
      {"C:\\\xCD\xBC\\\xCD\xBC.bmp", "\xCD\xBC.bmp", "C:\\\xCD\xBC\\\xCD\xBC.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    World answers;
    answers.chosen_path = c.path;
    answers.chosen_name = c.name;
    Reset(answers);
    dialog_.PressConvert();
    ASSERT_GE(state_.calls.size(), 7u);  // the slice below reads the last seven
    const std::vector<std::string> writes = WriteCalls(c.output, 10, 1);
    EXPECT_EQ(std::vector<std::string>(state_.calls.end() - 7, state_.calls.end() - 4), writes);
    EXPECT_TRUE(state_.boxes.empty());
  }
}

// Every way the command fails after the file was chosen: the box the user
// sees, whether the output file was touched, and that whatever was borrowed
// from the system was given back in Release's order.
TEST_F(ConvertCommand, EachFailureIsReportedAndGivesBackWhatWasBorrowed) {
  struct Case {
    const char* what;
    void (*set)(World&);
    std::wstring text;
    UINT type;
    std::vector<std::string> calls;
  };
  const std::string path = "C:\\pics\\cat.bmp";
  const std::vector<Case> cases = {
      {"the file is no bitmap the system can load", [](World& w) { w.load_fails = true; },
       L"无法将 C:\\pics\\cat.bmp 作为位图读取。", MB_ICONSTOP,
       Joined({ChoseCalls(path), {LoadCalls(path, 1)[0], "MessageBoxA"}})},
      {"the decoder refuses the file, before the system sees it",
       [](World& w) { w.check_refuses = true; }, L"无法将 C:\\pics\\cat.bmp 作为位图读取。",
       MB_ICONSTOP, Joined({ChoseCalls(path), {"MessageBoxA"}})},
      // A resource shortage, not the file's fault.
      {"the window's DC is not to be had", [](World& w) { w.get_dc_fails = true; }, L"内存不足。",
       MB_ICONEXCLAMATION | MB_SYSTEMMODAL,
       Joined({ChoseCalls(path),
               {LoadCalls(path, 1)[0], LoadCalls(path, 1)[1], LoadCalls(path, 1)[2]},
               {"DeleteObject(bitmap1)", "MessageBoxA"}})},
      {"the text does not fit in memory",
       [](World& w) {
         w.bitmap_width = 65536;
         w.bitmap_height = 65536;
       },
       L"内存不足。", MB_ICONEXCLAMATION | MB_SYSTEMMODAL,
       Joined({ChoseCalls(path), LoadCalls(path, 1), ReleaseCalls(1), {"MessageBoxA"}})},
      {"memory runs out while the picture is read", [](World& w) { w.fault_at_pixel = 4; },
       L"内存不足。", MB_ICONEXCLAMATION | MB_SYSTEMMODAL,
       Joined({ChoseCalls(path),
               LoadCalls(path, 1),
               {"GetPixel(memoryDC1) x5"},
               ReleaseCalls(1),
               {"MessageBoxA"}})},
      {"the output file may not be written",
       [](World& w) { w.files.create_error = ERROR_ACCESS_DENIED; },
       L"对 C:\\pics\\cat.txt 的存取被拒绝。", MB_ICONSTOP,
       Joined({ChoseCalls(path),
               LoadCalls(path, 1),
               {"GetPixel(memoryDC1) x6", "CreateFileA(C:\\pics\\cat.txt, 1, 3, 2)"},
               ReleaseCalls(1),
               {"MessageBoxA"}})},
      {"the disk takes only part of the text", [](World& w) { w.files.written_limit = 5; },
       L"写入 C:\\pics\\cat.txt 时磁盘已满。", MB_ICONSTOP,
       Joined({ChoseCalls(path),
               LoadCalls(path, 1),
               {"GetPixel(memoryDC1) x6"},
               WriteCalls("C:\\pics\\cat.txt", 10, 1),
               ReleaseCalls(1),
               {"MessageBoxA"}})},
      {"the chosen file's own name ends in .txt, in any case",
       [](World& w) {
         w.chosen_path = "C:\\pics\\cat.TXT";
         w.chosen_name = "cat.TXT";
       },
       L"无法转换 C:\\pics\\cat.TXT：输出的文本文件与它同名，会覆盖这个文件本身。", MB_ICONSTOP,
       Joined({ChoseCalls("C:\\pics\\cat.TXT"),
               LoadCalls("C:\\pics\\cat.TXT", 1),
               {"GetPixel(memoryDC1) x6"},
               ReleaseCalls(1),
               {"MessageBoxA"}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    World answers;
    c.set(answers);
    Reset(answers);
    EXPECT_TRUE(dialog_.PressConvert());
    EXPECT_EQ(state_.calls, c.calls);
    ASSERT_EQ(state_.boxes.size(), 1u);
    const int bytes =
        ::WideCharToMultiByte(CP_ACP, 0, c.text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<std::size_t>(bytes - 1), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, c.text.c_str(), -1, ansi.data(), bytes, nullptr, nullptr);
    EXPECT_EQ(state_.boxes[0].text, ansi);
    EXPECT_EQ(state_.boxes[0].type, c.type);
    EXPECT_EQ(state_.boxes[0].caption, app_.m_pszAppName);
  }
}

TEST_F(ConvertCommand, APressAfterAFailureStartsAfresh) {
  state_.files.create_error = ERROR_SHARING_VIOLATION;
  dialog_.PressConvert();
  ASSERT_EQ(state_.boxes.size(), 1u);

  state_.files.create_error = 0;
  state_.calls.clear();
  state_.boxes.clear();
  state_.pixel_reads = 0;
  EXPECT_TRUE(dialog_.PressConvert());
  // The second run loads anew (handles of load 2) and holds nothing of the
  // first.
  EXPECT_EQ(state_.calls, Joined({ChoseCalls("C:\\pics\\cat.bmp"),
                                  LoadCalls("C:\\pics\\cat.bmp", 2),
                                  {"GetPixel(memoryDC2) x6"},
                                  WriteCalls("C:\\pics\\cat.txt", 10, 2),
                                  ReleaseCalls(2)}));
  EXPECT_TRUE(state_.boxes.empty());
}

}  // namespace
}  // namespace tessark

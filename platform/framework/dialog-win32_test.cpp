/*
 * Runs real modal dialogs without a user and checks how they end, who owns them, where they stand
 * and what happens when a handler throws. A test gives a ScriptedDialog a script that runs while
 * the dialog is open and must end it, or DoModal would not return. What can be seen only during
 * the run is kept in local variables and checked afterwards. Message boxes are collected by the
 * Recorder. The message maps of the helper classes are defined here too.
 */
#include "platform/framework/dialog.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "platform/file.h"
#include "platform/framework/exception.h"
#include "platform/framework/layer_ids.h"
#include "platform/framework/placement.h"
#include "platform/framework/test_support-win32.h"
#include "platform/memory_exception.h"

namespace tessark::testing {

// The script is started by a message, WM_APP, so it runs inside HandleMessage as any other handler
// does.
const tessark::MessageMapEntry ScriptedDialog::kMessageEntries[] = {
    OnMessage<WM_APP, &ScriptedDialog::OnScript>(),
    OnNotification<BN_CLICKED, kProbeButton, &ScriptedDialog::OnButton>(),
};
IMPLEMENT_MESSAGE_MAP(ScriptedDialog, CDialog);

// The command is in the application's map, which CDialog::HandleMessage tries when the dialog's
// own map does not take a WM_COMMAND.
const tessark::MessageMapEntry TestApp::kMessageEntries[] = {
    OnCommand<ID_HELP, &CWinApp::OnHelp>(),
};
IMPLEMENT_MESSAGE_MAP(TestApp, CWinApp);

namespace {
class DialogTest : public ::testing::Test {
 protected:
  // Declared before the recorder, so the application object is built first and destroyed last.
  TestApp app;
  Recorder recorder;
};

TEST_F(DialogTest, MissingTemplateGivesMinusOneAndShowsNothing) {
  // Relies on the test's resources having no template 999: DoModal then returns before it creates
  // a window.
  ScriptedDialog dialog(999);
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_EQ(dialog.m_hWnd, nullptr);
  EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(DialogTest, OkExchangesDataAndEndsWithIdok) {
  ScriptedDialog dialog;
  // OnOK runs inside this call, but the window goes only after the script's own message is done.
  dialog.script = [](ScriptedDialog& d) { d.SendMessage(WM_COMMAND, IDOK, 0); };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.exchanges, 2);  // once at initialisation, once for OK
  EXPECT_EQ(dialog.m_hWnd, nullptr);
}

TEST_F(DialogTest, CancelAndEscapeAndCloseEndWithIdcancelWithoutDataExchange) {
  // The four ways must all come down to IDCANCEL. Only the first sends that command itself; the
  // other three depend on the system's dialog handling to produce it, so HandleMessage must leave
  // them to the default.
  struct Ending {
    const char* what;
    void (*end)(HWND);
  };
  const Ending endings[] = {
      {"IDCANCEL", [](HWND w) { ::SendMessageA(w, WM_COMMAND, IDCANCEL, 0); }},
      {"Esc",
       [](HWND w) {
         // Esc is turned into IDCANCEL by IsDialogMessageA, not by the window, so the key is
         // passed through that call as a modal loop would do.
         MSG key{w, WM_KEYDOWN, VK_ESCAPE, 0x00010001, 0, {}};
         ::IsDialogMessageA(w, &key);
       }},
      {"SC_CLOSE", [](HWND w) { ::SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0); }},
      {"WM_CLOSE", [](HWND w) { ::SendMessageA(w, WM_CLOSE, 0, 0); }},
  };
  for (const Ending& ending : endings) {
    SCOPED_TRACE(ending.what);
    ScriptedDialog dialog;
    auto end = ending.end;
    dialog.script = [end](ScriptedDialog& d) { end(d.m_hWnd); };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // The one exchange is that of OnInitDialog; a second would mean that cancelling had stored the
    // user's input.
    EXPECT_EQ(dialog.exchanges, 1);
  }
}

TEST_F(DialogTest, MainWindowIsForgottenWhenItsWindowIsDestroyed) {
  ScriptedDialog dialog;
  app.m_pMainWnd = &dialog;
  CWnd* main_during_run = nullptr;
  dialog.script = [&](ScriptedDialog& d) {
    // Read during the run, because WM_NCDESTROY clears the pointer before DoModal returns.
    main_during_run = app.m_pMainWnd;
    d.EndDialog(IDOK);
  };
  dialog.DoModal();
  EXPECT_EQ(main_during_run, &dialog);
  EXPECT_EQ(app.m_pMainWnd, nullptr);
}

TEST_F(DialogTest, MainDialogIsCentredInTheWorkArea) {
  ScriptedDialog dialog;
  app.m_pMainWnd = &dialog;
  dialog.script = [](ScriptedDialog& d) { d.EndDialog(IDOK); };
  dialog.DoModal();
  RECT work;
  ASSERT_TRUE(::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  const RECT& r = dialog.rect_at_script;
  // This dialog has no owner, so the work area serves both as the box to centre over and as the
  // limit.
  const Box expected =
      CentredBox({r.left, r.top, r.right, r.bottom}, {work.left, work.top, work.right, work.bottom},
                 {work.left, work.top, work.right, work.bottom});
  EXPECT_EQ((Box{r.left, r.top, r.right, r.bottom}), expected);
  EXPECT_GT(r.left, work.left);  // the template says (0, 0); it moved
  EXPECT_EQ(dialog.owner_at_init, nullptr);
}

TEST_F(DialogTest, InnerDialogIsOwnedByTheMainDialogCentredOverItAndDisablesItMeanwhile) {
  ScriptedDialog outer;
  app.m_pMainWnd = &outer;
  ScriptedDialog inner(kInnerTemplate);
  HWND outer_window = nullptr;
  bool outer_enabled_after = false;
  bool outer_active_after = false;
  INT_PTR inner_result = 0;
  inner.script = [](ScriptedDialog& d) { d.SendMessage(WM_COMMAND, IDOK, 0); };
  outer.script = [&](ScriptedDialog& d) {
    outer_window = d.m_hWnd;
    // The inner dialog runs from start to end inside this call, so the next two lines see the
    // outer one just after it has closed.
    inner_result = inner.DoModal();
    outer_enabled_after = ::IsWindowEnabled(d.m_hWnd) != FALSE;
    outer_active_after = ::GetActiveWindow() == d.m_hWnd;
    d.EndDialog(IDCANCEL);
  };
  outer.DoModal();
  EXPECT_EQ(inner_result, IDOK);
  // No parent was given to the inner dialog, so its owner came from DefaultOwner.
  EXPECT_EQ(inner.owner_at_init, outer_window);
  EXPECT_FALSE(inner.owner_enabled_at_init);
  EXPECT_TRUE(outer_enabled_after);
  EXPECT_TRUE(outer_active_after);

  const RECT& o = outer.rect_at_script;
  const RECT& i = inner.rect_at_script;
  // The sum of two opposite edges is twice the centre, which avoids halves. With widths of 401 and
  // 200 the inner left edge is at 100.5, rounded to 100: the sums are 401 and 400, so a difference
  // of 1 must pass.
  EXPECT_LE(std::abs((o.left + o.right) - (i.left + i.right)), 1);
  EXPECT_LE(std::abs((o.top + o.bottom) - (i.top + i.bottom)), 1);
}

TEST_F(DialogTest, FrontDialogIsTheInnermostRunningOne) {
  ScriptedDialog outer;
  ScriptedDialog inner(kInnerTemplate);
  CDialog* front_in_inner = nullptr;
  CDialog* front_in_outer_after = nullptr;
  inner.script = [&](ScriptedDialog& d) {
    front_in_inner = FrontDialog();
    d.EndDialog(IDOK);
  };
  outer.script = [&](ScriptedDialog& d) {
    inner.DoModal();
    // The inner dialog has left the list by now, which makes the outer one the last again.
    front_in_outer_after = FrontDialog();
    d.EndDialog(IDOK);
  };
  EXPECT_EQ(FrontDialog(), nullptr);
  outer.DoModal();
  EXPECT_EQ(front_in_inner, &inner);
  EXPECT_EQ(front_in_outer_after, &outer);
  EXPECT_EQ(FrontDialog(), nullptr);
}

// A handler that throws: the layer reports the failure in a box owned by
// the main dialog, counts the command as handled, and the dialog stays.
struct ThrowCase {
  // Labels the case; the letters and digits in it also form the test's name.
  const char* what;
  void (*raise)();
  // Kept as wide text and converted by Ansi for the comparison, since the boxes hold text in the
  // ANSI code page.
  std::wstring text;
  UINT type;
};

class CatchAndReportTest : public DialogTest, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(CatchAndReportTest, ReportsAndTheDialogStays) {
  const ThrowCase& c = GetParam();
  ScriptedDialog dialog;
  app.m_pMainWnd = &dialog;
  bool open_during_box = false;
  bool open_after_click = false;
  auto raise = c.raise;
  dialog.on_button = [raise](ScriptedDialog&) { raise(); };
  // Runs while a box is being shown, to prove that the dialog is still open behind it.
  recorder.during_box = [&] { open_during_box = ::IsWindow(dialog.m_hWnd) != FALSE; };
  HWND window = nullptr;
  dialog.script = [&](ScriptedDialog& d) {
    window = d.m_hWnd;
    ClickButton(d.m_hWnd);
    // An exception that left the handler must not have closed the dialog.
    open_after_click = ::IsWindow(d.m_hWnd) != FALSE;
    ClickButton(d.m_hWnd);  // a second press reports afresh
    d.EndDialog(IDCANCEL);
  };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  ASSERT_EQ(recorder.boxes.size(), 2u);
  const ShownBox& box = recorder.boxes[0];
  EXPECT_EQ(box.text, Ansi(c.text.c_str()));
  EXPECT_EQ(box.caption, "conv");
  EXPECT_EQ(box.type, c.type);
  // The handle was saved by the script, because dialog.m_hWnd is null again after the run.
  EXPECT_EQ(box.owner, window);
  EXPECT_NE(window, nullptr);
  EXPECT_TRUE(open_during_box);
  EXPECT_TRUE(open_after_click);
  EXPECT_EQ(recorder.boxes[1].text, box.text);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, CatchAndReportTest,
    ::testing::Values(
        ThrowCase{"access denied",
                  [] { throw CFileException(CFileException::accessDenied, 5, "C:\\out\\cat.txt"); },
                  L"对 C:\\out\\cat.txt 的存取被拒绝。", MB_ICONSTOP},
        ThrowCase{"disk full, no name",
                  [] { throw CFileException(CFileException::diskFull, -1, ""); },
                  L"写入 未命名的文件 时磁盘已满。", MB_ICONSTOP},
        ThrowCase{"bitmap unreadable",
                  [] { throw CNamedFileException(IDS_LAYER_BITMAP_UNREADABLE, "C:\\a\\cat.bmp"); },
                  L"无法将 C:\\a\\cat.bmp 作为位图读取。", MB_ICONSTOP},
        ThrowCase{"our out of memory", [] { throw CMemoryException(); }, L"内存不足。",
                  MB_ICONEXCLAMATION | MB_SYSTEMMODAL},
        ThrowCase{"the library's out of memory", [] { throw std::bad_alloc(); }, L"内存不足。",
                  MB_ICONEXCLAMATION | MB_SYSTEMMODAL},
        ThrowCase{"anything else", [] { throw std::runtime_error("boom"); },
                  L"发生了意外的错误，操作没有完成。", MB_ICONSTOP},
        ThrowCase{"not even an exception", [] { throw 42; }, L"发生了意外的错误，操作没有完成。",
                  MB_ICONSTOP}),
    [](const ::testing::TestParamInfo<ThrowCase>& param) {
      // Test names may not hold spaces or punctuation, so "disk full, no name" becomes
      // "diskfullnoname". Two labels that differ only in such characters would clash.
      std::string name;
      for (const char* p = param.param.what; *p != '\0'; ++p) {
        // isalnum is undefined for negative values, which a plain char can have.
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
      }
      return name;
    });

TEST_F(DialogTest, FailureInOnInitDialogIsReportedAndTheDialogStillRuns) {
  class Failing : public ScriptedDialog {
   protected:
    BOOL OnInitDialog() override {
      // The base version runs before the throw, so its set-up is done. HandleMessage then reports
      // the exception and still returns TRUE for WM_INITDIALOG, which lets the run go on to the
      // script.
      ScriptedDialog::OnInitDialog();
      throw CFileException(CFileException::fileNotFound, 2, "x.bmp");
    }
  };
  Failing dialog;
  bool ran = false;
  dialog.script = [&](ScriptedDialog& d) {
    ran = true;
    d.EndDialog(IDOK);
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(ran);
  ASSERT_EQ(recorder.boxes.size(), 1u);
  EXPECT_EQ(recorder.boxes[0].text, Ansi(L"找不到文件 x.bmp。"));
}

}  // namespace
}  // namespace tessark::testing

// The main dialog and the application object, run in this process on the
// program's own resources.
#include "app/convert_dlg.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/about_box.h"
#include "app/convert_app.h"
#include "platform/framework/layer_ids.h"
#include "platform/framework/test_support-win32.h"
#include "res/resource_ids.h"

namespace {

using tessark::testing::Ansi;
using tessark::testing::Recorder;

// Watches the dialogs that open inside a call: a thread timer fires in
// whatever modal loop runs, notes the dialog in front and ends it with
// `end_with` if it is not the main dialog.
class NestedDialogWatch {
 public:
  explicit NestedDialogWatch(int end_with = IDOK) : end_with_(end_with) {
    current_ = this;
    // With a null window the system ignores the requested id and returns a new one, which the
    // destructor needs to stop the timer.
    timer_ = ::SetTimer(nullptr, 0, 10, &Tick);
  }
  ~NestedDialogWatch() {
    ::KillTimer(nullptr, timer_);
    current_ = nullptr;
  }
  NestedDialogWatch(const NestedDialogWatch&) = delete;
  NestedDialogWatch& operator=(const NestedDialogWatch&) = delete;

  struct Seen {
    UINT template_id;
    bool main_enabled;
    HWND owner;
  };
  std::vector<Seen> seen;
  // The dialog that Tick leaves alone. While this is null even the main dialog is recorded and
  // ended, which the InitInstance test relies on.
  CDialog* main = nullptr;

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    NestedDialogWatch* self = current_;
    if (self == nullptr) return;
    CDialog* front = tessark::FrontDialog();
    if (front == nullptr || front == self->main || front->m_hWnd == nullptr) return;
    // Recorded first, because the WM_COMMAND below ends the dialog and its window can then no
    // longer be asked.
    self->seen.push_back(Seen{front->GetTemplateId(),
                              self->main != nullptr && ::IsWindowEnabled(self->main->m_hWnd),
                              ::GetWindow(front->m_hWnd, GW_OWNER)});
    ::SendMessageA(front->m_hWnd, WM_COMMAND, static_cast<WPARAM>(self->end_with_), 0);
  }

  // A timer callback gets no pointer of its own, so Tick finds its watch here. One slot means one
  // watch at a time: a second would take it over and, when destroyed, clear it for the first.
  static inline NestedDialogWatch* current_ = nullptr;
  int end_with_;
  UINT_PTR timer_;
};

// The main dialog with a script that runs once its modal loop runs.
class ProbeDlg : public CConvertDlg {
  DECLARE_MESSAGE_MAP()

 public:
  std::function<void(ProbeDlg&)> script;
  HICON app_icon() const { return m_hAppIcon; }

 protected:
  // The base runs first so that menu and icons are in place. The message is posted, not sent, so
  // the script waits in the queue until the modal loop takes it out.
  BOOL OnInitDialog() override {
    const BOOL result = CConvertDlg::OnInitDialog();
    ::PostMessageA(m_hWnd, WM_APP, 0, 0);
    return result;
  }

 private:
  void OnScript() {
    if (script) script(*this);
  }
};

// Lists the script's message alone; others fall through to the table of CConvertDlg, so the tests
// drive the real handlers.
const tessark::MessageMapEntry ProbeDlg::kMessageEntries[] = {
    tessark::OnMessage<WM_APP, &ProbeDlg::OnScript>(),
};
IMPLEMENT_MESSAGE_MAP(ProbeDlg, CConvertDlg);

class ConvertDlgTest : public ::testing::Test {
 protected:
  // The names come from a fixed path, so the help test can expect C:\Tools\conv.HLP wherever the
  // test program itself lies.
  ConvertDlgTest() {
    app.m_hInstance = ::GetModuleHandleA(nullptr);
    app.DeriveNames("C:\\Tools\\conv.exe");
  }
  CConvertApp app;
  Recorder recorder;
};

struct MenuItem {
  UINT type;
  UINT id;
  std::string text;
};

// Looks the item up by position, since a separator has no useful id. cch goes in as the size of
// the buffer, and the zeroed buffer reads as an empty string for an item without text.
MenuItem ReadItem(HMENU menu, int position) {
  char text[128] = {};
  MENUITEMINFOA info{};
  info.cbSize = sizeof(info);
  info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
  info.dwTypeData = text;
  info.cch = sizeof(text);
  ::GetMenuItemInfoA(menu, static_cast<UINT>(position), TRUE, &info);
  return MenuItem{info.fType, info.wID, text};
}

TEST_F(ConvertDlgTest, SystemMenuEndsWithASeparatorAndTheAboutEntry) {
  ProbeDlg dialog;
  app.m_pMainWnd = &dialog;
  MenuItem separator{}, about{};
  dialog.script = [&](ProbeDlg& d) {
    HMENU menu = ::GetSystemMenu(d.m_hWnd, FALSE);
    const int count = ::GetMenuItemCount(menu);
    ASSERT_GE(count, 2);
    separator = ReadItem(menu, count - 2);
    about = ReadItem(menu, count - 1);
    d.EndDialog(IDCANCEL);
  };
  dialog.DoModal();
  EXPECT_TRUE(separator.type & MFT_SEPARATOR);
  EXPECT_EQ(about.type & MFT_SEPARATOR, 0u);
  EXPECT_EQ(about.id, static_cast<UINT>(ID_SYS_ABOUT));
  EXPECT_EQ(about.text, Ansi(L"关于Tessark"));
}

TEST_F(ConvertDlgTest, WindowIconsAndTheDragIconAreTheApplicationIcon) {
  ProbeDlg dialog;
  app.m_pMainWnd = &dialog;
  LRESULT big = 0, small_icon = 0, drag = 0;
  // The answers are fetched while the window exists and compared after DoModal, when the window is
  // gone but the dialog object still holds its icon handle.
  dialog.script = [&](ProbeDlg& d) {
    big = d.SendMessage(WM_GETICON, ICON_BIG, 0);
    small_icon = d.SendMessage(WM_GETICON, ICON_SMALL, 0);
    drag = d.SendMessage(WM_QUERYDRAGICON, 0, 0);
    d.EndDialog(IDCANCEL);
  };
  dialog.DoModal();
  ASSERT_NE(dialog.app_icon(), nullptr);
  EXPECT_EQ(reinterpret_cast<HICON>(big), dialog.app_icon());
  EXPECT_EQ(reinterpret_cast<HICON>(small_icon), dialog.app_icon());
  EXPECT_EQ(reinterpret_cast<HICON>(drag), dialog.app_icon());
}

TEST_F(ConvertDlgTest, AboutCommandsOpenTheAboutBoxOverTheDisabledMainDialog) {
  ProbeDlg dialog;
  app.m_pMainWnd = &dialog;
  HWND main_window = nullptr;
  // Each command and how many About boxes it opens: the system keeps the
  // low four bits of a system command for itself.
  const std::pair<UINT, std::size_t> expected[] = {{0x10u, 1}, {0x11u, 1}, {0x17u, 1}, {0x1Fu, 1},
                                                   {0x20u, 0}, {0x00u, 0}, {0x110u, 0}};
  std::vector<std::pair<UINT, std::size_t>> opened;  // command, About boxes seen
  bool enabled_after = false;
  dialog.script = [&](ProbeDlg& d) {
    main_window = d.m_hWnd;
    for (const auto& command : expected) {
      const UINT id = command.first;
      // A new watch for each command starts with an empty list. SendMessage returns only after the
      // About box has closed, so the list is complete when it is read.
      NestedDialogWatch watch;
      watch.main = &d;
      d.SendMessage(WM_SYSCOMMAND, id, 0);
      std::size_t abouts = 0;
      for (const auto& seen : watch.seen) {
        EXPECT_EQ(seen.template_id, static_cast<UINT>(IDD_ABOUT));
        EXPECT_FALSE(seen.main_enabled);
        EXPECT_EQ(seen.owner, d.m_hWnd);
        ++abouts;
      }
      opened.emplace_back(id, abouts);
    }
    enabled_after = ::IsWindowEnabled(d.m_hWnd) != FALSE;
    d.EndDialog(IDCANCEL);
  };
  dialog.DoModal();
  using Opened = std::vector<std::pair<UINT, std::size_t>>;
  // 0x1F masks to 0x10 and opens the box; 0x110 keeps its higher bit and does not.
  EXPECT_EQ(opened, Opened(std::begin(expected), std::end(expected)));
  EXPECT_TRUE(enabled_after);
}

TEST_F(ConvertDlgTest, IdokAndIdcancelEndTheDialogAndForgetTheMainWindow) {
  for (int command : {IDOK, IDCANCEL}) {
    ProbeDlg dialog;
    app.m_pMainWnd = &dialog;
    dialog.script = [command](ProbeDlg& d) {
      d.SendMessage(WM_COMMAND, static_cast<WPARAM>(command), 0);
    };
    EXPECT_EQ(dialog.DoModal(), command);
    // The dialog is local to the loop body, so a pointer left behind would dangle as soon as this
    // round ends.
    EXPECT_EQ(app.m_pMainWnd, nullptr);
  }
}

TEST_F(ConvertDlgTest, CloseFromTheSystemMenuEndsWithIdcancel) {
  ProbeDlg dialog;
  app.m_pMainWnd = &dialog;
  // SC_CLOSE is not the About command, so OnSysCommand passes it to Default(), and the WM_CLOSE
  // that follows ends the dialog.
  dialog.script = [](ProbeDlg& d) { d.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0); };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST_F(ConvertDlgTest, TheButtonIsTheOnlyControlAndHasTheFocus) {
  ProbeDlg dialog;
  app.m_pMainWnd = &dialog;
  HWND focus = nullptr, button = nullptr;
  int controls = 0;
  dialog.script = [&](ProbeDlg& d) {
    focus = ::GetFocus();
    button = ::GetDlgItem(d.m_hWnd, IDC_CONVERT);
    // Walks the direct children of the dialog, so a label or a second button would also raise the
    // count above one.
    for (HWND child = ::GetWindow(d.m_hWnd, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
      ++controls;
    }
    d.EndDialog(IDCANCEL);
  };
  dialog.DoModal();
  EXPECT_NE(button, nullptr);
  EXPECT_EQ(focus, button);
  EXPECT_EQ(controls, 1);
}

TEST_F(ConvertDlgTest, HelpCommandReachesTheApplicationWithTheMainDialogsContext) {
  ProbeDlg dialog;
  app.m_pMainWnd = &dialog;
  // The dialog's own table has no entry for ID_HELP, while the application's maps it to OnHelp; a
  // recorded call therefore shows that the command was routed onward.
  dialog.script = [](ProbeDlg& d) {
    d.SendMessage(WM_COMMAND, ID_HELP, 0);
    d.EndDialog(IDCANCEL);
  };
  dialog.DoModal();
  ASSERT_EQ(recorder.help_calls.size(), 1u);
  EXPECT_EQ(recorder.help_calls[0].data, static_cast<ULONG_PTR>(HID_BASE_RESOURCE + IDD_CONVERT));
  EXPECT_EQ(recorder.help_calls[0].path, "C:\\Tools\\conv.HLP");
}

TEST_F(ConvertDlgTest, AboutBoxEndsByOkAndByCancel) {
  for (int command : {IDOK, IDCANCEL}) {
    CAboutBox about;
    // Must exist before DoModal, which returns only once Tick has ended the box.
    NestedDialogWatch watch(command);
    EXPECT_EQ(about.DoModal(), command);
    ASSERT_EQ(watch.seen.size(), 1u);
    EXPECT_EQ(watch.seen[0].template_id, static_cast<UINT>(IDD_ABOUT));
  }
}

TEST_F(ConvertDlgTest, InitInstanceRunsTheMainDialogAndAsksForNoMessageLoop) {
  NestedDialogWatch watch(IDCANCEL);  // ends the main dialog as soon as it runs
  EXPECT_FALSE(app.InitInstance());
  ASSERT_EQ(watch.seen.size(), 1u);
  EXPECT_EQ(watch.seen[0].template_id, static_cast<UINT>(IDD_CONVERT));
  // The dialog was a local of InitInstance, so its address must be forgotten by the time that
  // returns.
  EXPECT_EQ(app.m_pMainWnd, nullptr);
}

TEST_F(ConvertDlgTest, TitleComesFromTheStringTableWhenItHasOne) {
  // This test program's own resources add AFX_IDS_APP_TITLE; the program's
  // do not (see the resource test).
  app.DeriveNames("C:\\Tools\\conv.exe");
  EXPECT_STREQ(app.m_pszAppName, Ansi(L"表中的标题").c_str());
  // The string table replaces the title only; the help path still follows the executable's name.
  EXPECT_STREQ(app.m_pszHelpFilePath, "C:\\Tools\\conv.HLP");
}

}  // namespace

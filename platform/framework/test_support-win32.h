// What the layer's tests share: an application object for the test, a
// recorder standing in for MessageBoxA and WinHelpA, and a dialog that runs
// a script once its modal loop is running.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/framework/dialog.h"
#include "platform/framework/message_box.h"
#include "platform/framework/win_app.h"

namespace tessark::testing {

inline constexpr UINT kProbeTemplate = 130;
inline constexpr UINT kInnerTemplate = 131;
inline constexpr UINT kProbeButton = 1001;

// `text` in the ANSI code page, as the layer's boxes show it.
inline std::string Ansi(const wchar_t* text) {
  const int bytes = ::WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(bytes > 0 ? bytes - 1 : 0), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), bytes, nullptr, nullptr);
  return out;
}

// Like the program's application object, it binds ID_HELP to OnHelp; its
// map is defined in dialog-win32_test.cpp.
class TestApp : public CWinApp {
  DECLARE_MESSAGE_MAP()

 public:
  TestApp() {
    m_hInstance = ::GetModuleHandleA(nullptr);
    DeriveNames("C:\\Tools\\conv.exe");
  }
};

struct ShownBox {
  HWND owner;
  std::string text;
  std::string caption;
  UINT type;
  bool owner_enabled;
};

struct HelpCall {
  HWND window;
  std::string path;
  UINT command;
  ULONG_PTR data;
};

// Replaces MessageBoxA and WinHelpA while it lives. A box runs
// `during_box` (if set) before it "closes" with IDOK.
class Recorder {
 public:
  Recorder() {
    current_ = this;
    saved_box_ = ActiveMessageBox();
    saved_help_ = ActiveWinHelp();
    ActiveMessageBox() = &Box;
    ActiveWinHelp() = &Help;
  }
  ~Recorder() {
    ActiveMessageBox() = saved_box_;
    ActiveWinHelp() = saved_help_;
    current_ = nullptr;
  }
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  std::vector<ShownBox> boxes;
  std::vector<HelpCall> help_calls;
  std::function<void()> during_box;
  BOOL help_result = TRUE;

 private:
  static int WINAPI Box(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    current_->boxes.push_back(ShownBox{owner, text, caption, type,
                                       owner != nullptr && ::IsWindowEnabled(owner) != FALSE});
    if (current_->during_box) {
      auto during = current_->during_box;
      during();
    }
    return IDOK;
  }
  static BOOL WINAPI Help(HWND window, LPCSTR path, UINT command, ULONG_PTR data) {
    current_->help_calls.push_back(HelpCall{window, path != nullptr ? path : "", command, data});
    return current_->help_result;
  }

  static inline Recorder* current_ = nullptr;
  MessageBoxFunction saved_box_;
  WinHelpFunction saved_help_;
};

// A dialog on the probe template (or another) that runs `script` once its
// modal loop runs, and `on_button` when its button is clicked. A script
// that does not end the dialog leaves it to Esc or EndDialog.
class ScriptedDialog : public CDialog {
  DECLARE_MESSAGE_MAP()

 public:
  explicit ScriptedDialog(UINT template_id = kProbeTemplate, CWnd* parent = nullptr)
      : CDialog(template_id, parent) {}

  std::function<void(ScriptedDialog&)> script;
  std::function<void(ScriptedDialog&)> on_button;
  int exchanges = 0;
  bool owner_enabled_at_init = true;
  HWND owner_at_init = nullptr;
  RECT rect_at_script{};

  using CDialog::EndDialog;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    owner_at_init = ::GetWindow(m_hWnd, GW_OWNER);
    owner_enabled_at_init = owner_at_init == nullptr || ::IsWindowEnabled(owner_at_init);
    ::PostMessageA(m_hWnd, WM_APP, 0, 0);
    return TRUE;
  }
  void DoDataExchange() override { ++exchanges; }

 private:
  void OnScript() {
    ::GetWindowRect(m_hWnd, &rect_at_script);
    if (script) script(*this);
  }
  void OnButton() {
    if (on_button) on_button(*this);
  }
};

// Its message map is defined in dialog-win32_test.cpp.

// Clicks the dialog's button as the user would, through the control.
inline void ClickButton(HWND dialog) {
  ::SendMessageA(::GetDlgItem(dialog, static_cast<int>(kProbeButton)), BM_CLICK, 0, 0);
}

}  // namespace tessark::testing

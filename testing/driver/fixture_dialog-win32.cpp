// A small dialog program that the driver's own tests drive: one main dialog
// with an open button (file dialog, then a box naming the chosen file), a
// stop button (a stop-icon box), an About entry in its system menu, its own
// window icons and drag icon, and F1 handled in a message filter that calls
// WinHelpA and reports a failure in a box. It ends with the dialog's result.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testing/driver/owners.h"

namespace {

constexpr int kOpenButton = 1000;
constexpr int kStopButton = 1001;
constexpr UINT kAboutCommand = 0x0010;
constexpr DWORD kHelpContext = 0x20001;

HICON g_big_icon = nullptr;
HICON g_small_icon = nullptr;

HICON MakeIcon(int size) {
  std::vector<BYTE> and_mask(static_cast<std::size_t>(size * size / 8), 0x00);
  std::vector<BYTE> xor_mask(static_cast<std::size_t>(size * size / 8), 0xAA);
  return CreateIcon(GetModuleHandleW(nullptr), size, size, 1, 1, and_mask.data(), xor_mask.data());
}

// An in-memory dialog template: DLGTEMPLATE and DLGITEMTEMPLATE records.
class Template {
 public:
  Template(const wchar_t* caption, DWORD style, short cx, short cy) {
    Add32(style);
    Add32(0);
    count_at_ = words_.size();
    words_.push_back(0);
    for (short value : {short{0}, short{0}, cx, cy}) words_.push_back(static_cast<WORD>(value));
    words_.push_back(0);  // menu
    words_.push_back(0);  // class
    AddText(caption);
  }

  void AddButton(int id, const wchar_t* text, short x, short y) {
    while (words_.size() % 2) words_.push_back(0);
    Add32(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON);
    Add32(0);
    for (short value : {x, y, short{60}, short{16}}) words_.push_back(static_cast<WORD>(value));
    words_.push_back(static_cast<WORD>(id));
    words_.push_back(0xFFFF);
    words_.push_back(0x0080);  // button class
    AddText(text);
    words_.push_back(0);  // no creation data
    ++words_[count_at_];
  }

  const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  void Add32(DWORD value) {
    words_.push_back(static_cast<WORD>(value & 0xFFFF));
    words_.push_back(static_cast<WORD>(value >> 16));
  }
  void AddText(const wchar_t* text) {
    for (; *text; ++text) words_.push_back(static_cast<WORD>(*text));
    words_.push_back(0);
  }

  std::vector<WORD> words_;
  std::size_t count_at_ = 0;
};

void OpenFile(HWND dialog) {
  wchar_t path[MAX_PATH] = L"";
  OPENFILENAMEW request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = dialog;
  request.lpstrFilter = L"Text files (*.txt)\0*.txt\0All files\0*.*\0";
  request.lpstrFile = path;
  request.nMaxFile = MAX_PATH;
  request.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  if (GetOpenFileNameW(&request)) MessageBoxW(dialog, path, L"chosen", MB_OK | MB_ICONINFORMATION);
}

INT_PTR CALLBACK MainProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      HMENU menu = GetSystemMenu(dialog, FALSE);
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      AppendMenuW(menu, MF_STRING, kAboutCommand, L"About the fixture");
      SendMessageW(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(g_big_icon));
      SendMessageW(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(g_small_icon));
      return TRUE;
    }
    case WM_QUERYDRAGICON:
      return reinterpret_cast<INT_PTR>(g_big_icon);
    case WM_SYSCOMMAND:
      if ((wparam & 0xFFF0) == kAboutCommand) {
        MessageBoxW(dialog, L"A dialog for the driver's tests.", L"About the fixture",
                    MB_OK | MB_ICONQUESTION);
        SetWindowLongPtrW(dialog, DWLP_MSGRESULT, 0);
        return TRUE;
      }
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case kOpenButton:
          OpenFile(dialog);
          return TRUE;
        case kStopButton:
          MessageBoxW(dialog, L"Stopped.", L"fixture", MB_OK | MB_ICONSTOP);
          return TRUE;
        case IDOK:
        case IDCANCEL:
          EndDialog(dialog, LOWORD(wparam));
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

HWND g_main = nullptr;

// F1 without Shift, Ctrl or Alt, in any dialog or box of the thread.
LRESULT CALLBACK HelpFilter(int code, WPARAM wparam, LPARAM lparam) {
  auto* msg = reinterpret_cast<MSG*>(lparam);
  if (code >= 0 && msg->message == WM_KEYDOWN && msg->wParam == VK_F1 &&
      GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0) {
    if (!WinHelpA(g_main, "fixture.hlp", HELP_CONTEXT, kHelpContext))
      MessageBoxW(g_main, L"No help.", L"fixture", MB_OK | MB_ICONEXCLAMATION);
    return 1;
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

INT_PTR CALLBACK TrackMain(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) g_main = dialog;
  return MainProc(dialog, message, wparam, lparam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  g_big_icon = MakeIcon(32);
  g_small_icon = MakeIcon(16);
  const tessark::driver::Hook filter(
      SetWindowsHookExW(WH_MSGFILTER, HelpFilter, nullptr, GetCurrentThreadId()));
  Template main(L"Driver fixture", WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                160, 60);
  main.AddButton(kOpenButton, L"Open", 10, 20);
  main.AddButton(kStopButton, L"Stop", 85, 20);
  return static_cast<int>(DialogBoxIndirectParamW(instance, main.get(), nullptr, TrackMain, 0));
}

/*
 * Runs modal dialogs and carries their messages to C++ handlers. DoModal enters the dialog in a
 * list of running ones and stays in the system's modal loop until EndDialog. The system calls
 * DialogProc, which ties window and object together at WM_INITDIALOG and passes messages on to
 * HandleMessage. That looks for a handler in the message maps, reports what a handler throws, and
 * turns the outcome into the form a dialog procedure must return.
 */
#include "platform/framework/dialog.h"

#include <algorithm>
#include <vector>

#include "platform/framework/exception.h"
#include "platform/framework/placement.h"
#include "platform/framework/win_app.h"

namespace {

std::vector<CDialog*>& RunningDialogs() {
  static std::vector<CDialog*> dialogs;
  return dialogs;
}

// Messages whose result a dialog procedure returns itself instead of
// storing it in DWLP_MSGRESULT.
bool ResultIsReturned(UINT message) {
  switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
      return true;
    default:
      return false;
  }
}

tessark::Box BoxOf(const RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

}  // namespace

namespace tessark {

CDialog* FrontDialog() {
  auto& dialogs = RunningDialogs();
  // DoModal enters a dialog before its window is created, so the one returned here may not have a
  // window yet.
  return dialogs.empty() ? nullptr : dialogs.back();
}

}  // namespace tessark

const tessark::MessageMapEntry CDialog::kMessageEntries[] = {
    tessark::OnCommand<IDOK, &CDialog::OnOK>(),
    tessark::OnCommand<IDCANCEL, &CDialog::OnCancel>(),
    tessark::OnMessage<WM_HELP, &CDialog::OnHelpInfo>(),
};
IMPLEMENT_MESSAGE_MAP(CDialog, CWnd);

CDialog::CDialog(UINT template_id, CWnd* parent)
    : m_nIDTemplate(template_id), m_pParentWnd(parent) {}

// Clearing DWLP_USER first makes DialogProc answer FALSE to the messages that DestroyWindow sends.
CDialog::~CDialog() {
  // A window still open when the object goes (a run left by an exception)
  // must not keep calling into a dead object.
  if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
    ::SetWindowLongPtrA(m_hWnd, DWLP_USER, 0);
    ::DestroyWindow(m_hWnd);
  }
}

INT_PTR CDialog::DoModal() {
  HINSTANCE instance = ResourceModule();
  HRSRC found = ::FindResourceA(instance, MAKEINTRESOURCEA(m_nIDTemplate), MAKEINTRESOURCEA(5));
  // Nothing has been entered in the list yet, so the early returns have nothing to undo.
  if (found == nullptr) return -1;
  HGLOBAL loaded = ::LoadResource(instance, found);
  const auto* dialog_template =
      loaded == nullptr ? nullptr : static_cast<const DLGTEMPLATE*>(::LockResource(loaded));
  if (dialog_template == nullptr) return -1;

  HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : tessark::DefaultOwner();
  if (owner != nullptr && owner == m_hWnd) owner = nullptr;

  auto& running = RunningDialogs();
  // Entered before the window is created, so FrontDialog already gives this dialog while
  // OnInitDialog runs.
  running.push_back(this);
  closing_active_ = false;
  // Returns only when the run is over; dialogs started from this one's handlers run inside this
  // call. The last argument comes back as the LPARAM of WM_INITDIALOG, where DialogProc picks it
  // up.
  const INT_PTR result = ::DialogBoxIndirectParamA(instance, dialog_template, owner, &DialogProc,
                                                   reinterpret_cast<LPARAM>(this));
  running.erase(std::find(running.begin(), running.end(), this));
  // The system gives the activation back to the owner as the dialog goes;
  // make sure of it when the dialog was the active window.
  if (owner != nullptr && closing_active_ && ::IsWindow(owner)) ::SetActiveWindow(owner);
  return result;
}

void CDialog::EndDialog(int result) {
  // Asked before the system's EndDialog, which can move the activation elsewhere. DoModal uses the
  // answer once the window is gone.
  closing_active_ = ::GetActiveWindow() == m_hWnd;
  ::EndDialog(m_hWnd, result);
}

// An override that does not call this version goes without the first data exchange.
BOOL CDialog::OnInitDialog() {
  DoDataExchange();
  return TRUE;
}

void CDialog::DoDataExchange() {}

void CDialog::OnOK() {
  // If the exchange throws, EndDialog is not reached: HandleMessage reports the failure and the
  // dialog stays open.
  DoDataExchange();
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

namespace {

// The work area of the monitor that shows `window`. The monitor calls came
// with Windows 98 and 2000; on older systems, which have one screen, they
// are missing and the work area is the screen's, so they are looked up
// rather than imported.
RECT WorkAreaOf(HWND window) {
  using MonitorFromWindowCall = HMONITOR(WINAPI*)(HWND, DWORD);
  using GetMonitorInfoCall = BOOL(WINAPI*)(HMONITOR, LPMONITORINFO);
  const HMODULE user32 = ::GetModuleHandleA("user32.dll");
  const auto monitor_from_window = reinterpret_cast<MonitorFromWindowCall>(reinterpret_cast<void*>(
      user32 != nullptr ? ::GetProcAddress(user32, "MonitorFromWindow") : nullptr));
  const auto get_monitor_info = reinterpret_cast<GetMonitorInfoCall>(reinterpret_cast<void*>(
      user32 != nullptr ? ::GetProcAddress(user32, "GetMonitorInfoA") : nullptr));
  // Zeroed so that the result is an empty rectangle, not stray values, if the last call below
  // fails.
  RECT work{};
  if (monitor_from_window != nullptr && get_monitor_info != nullptr) {
    const HMONITOR monitor = monitor_from_window(window, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    // GetMonitorInfoA fails unless the size is filled in.
    info.cbSize = sizeof(info);
    if (monitor != nullptr && get_monitor_info(monitor, &info)) return info.rcWork;
  }
  ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  return work;
}

}  // namespace

void CDialog::CentreWindow() {
  RECT dialog_rect;
  if (!::GetWindowRect(m_hWnd, &dialog_rect)) return;
  HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
  // The owner's monitor counts, so the dialog opens on the owner's screen even if the template put
  // it on another.
  const RECT work = WorkAreaOf(owner != nullptr ? owner : m_hWnd);
  RECT over = work;
  // A minimised or hidden owner has no useful place on the screen; the dialog is then centred in
  // the work area.
  if (owner != nullptr && ::IsWindowVisible(owner) && !::IsIconic(owner)) {
    ::GetWindowRect(owner, &over);
  }
  const tessark::Box placed = tessark::CentredBox(BoxOf(dialog_rect), BoxOf(over), BoxOf(work));
  ::SetWindowPos(m_hWnd, nullptr, placed.left, placed.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR CALLBACK CDialog::DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  CDialog* dialog = nullptr;
  if (message == WM_INITDIALOG) {
    dialog = reinterpret_cast<CDialog*>(lparam);
    ::SetWindowLongPtrA(window, DWLP_USER, lparam);
    dialog->m_hWnd = window;
  } else {
    dialog = reinterpret_cast<CDialog*>(::GetWindowLongPtrA(window, DWLP_USER));
  }
  // Some messages, WM_SETFONT among them, come before WM_INITDIALOG has stored the object, and
  // others after it was cleared. FALSE leaves them to the system.
  if (dialog == nullptr) return FALSE;
  return dialog->HandleMessage(message, wparam, lparam);
}

INT_PTR CDialog::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  // The last message a window gets. The tie is undone on both sides, so m_hWnd is null after the
  // run and no later message finds the object.
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrA(m_hWnd, DWLP_USER, 0);
    m_hWnd = nullptr;
    CWinApp* app = CurrentApp();
    if (app != nullptr && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
    return FALSE;
  }

  // A handler can send further messages to the same dialog, which re-enters this method. Each call
  // therefore starts with the flag clear and puts the outer value back on both ways out; otherwise
  // an inner message could change what happens to the outer one.
  const bool outer_default = m_bDefaultRequested;
  m_bDefaultRequested = false;
  bool handled = false;
  LRESULT result = 0;
  try {
    if (message == WM_INITDIALOG) {
      result = OnInitDialog();
      handled = true;
      const DWORD style = static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE));
      // Centred after OnInitDialog, so a size changed there is taken into account. A template with
      // one of these styles keeps the place it asks for.
      if ((style & (DS_CENTER | DS_CENTERMOUSE | DS_ABSALIGN)) == 0) CentreWindow();
    } else {
      handled = DispatchToMap(message, wparam, lparam, result);
      if (!handled && message == WM_COMMAND) {
        CWinApp* app = CurrentApp();
        if (app != nullptr) handled = app->DispatchToMap(message, wparam, lparam, result);
      }
    }
  } catch (...) {
    // Counted as handled: the dialog stays and the user sees the failure.
    tessark::ReportCurrentException();
    m_bDefaultRequested = outer_default;
    // A paint handler that threw may have left the window invalid. The system would then send
    // WM_PAINT again and again, with a new box each time.
    if (message == WM_PAINT && m_hWnd != nullptr) ::ValidateRect(m_hWnd, nullptr);
    if (message == WM_INITDIALOG) return TRUE;
    // The handler may have destroyed the window before it threw, hence the check.
    if (m_hWnd != nullptr) ::SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, 0);
    return TRUE;
  }
  const bool wants_default = m_bDefaultRequested;
  m_bDefaultRequested = outer_default;
  // FALSE makes the system do its default handling, also when a handler ran but asked for the
  // default.
  if (!handled || wants_default) return FALSE;
  // For WM_CTLCOLOREDIT, for example, the return value is itself the brush; for messages not in
  // that list, TRUE only says "handled" and the result goes through DWLP_MSGRESULT.
  if (ResultIsReturned(message)) return static_cast<INT_PTR>(result);
  if (m_hWnd != nullptr) ::SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, result);
  return TRUE;
}

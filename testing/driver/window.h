// A window of another process, seen by the test driver: what can be read
// from outside (caption, control texts, styles, state, owner) and the
// messages a user's actions produce. Reads that another process cannot make
// (system menu, icons) go through the Probe.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "testing/driver/wait.h"

namespace tessark::driver {

class Window {
 public:
  explicit Window(HWND handle) : handle_(handle) {}

  HWND handle() const { return handle_; }
  bool exists() const { return IsWindow(handle_) != FALSE; }
  bool operator==(const Window& other) const { return handle_ == other.handle_; }

  // The window's text, asked for with WM_GETTEXT (the caption of a top-level
  // window, the current text of a control); throws when the window does not
  // answer within two seconds.
  std::string text() const;
  std::string class_name() const;
  DWORD style() const;
  DWORD ex_style() const;
  bool enabled() const { return IsWindowEnabled(handle_) != FALSE; }
  bool visible() const { return IsWindowVisible(handle_) != FALSE; }
  int control_id() const { return GetDlgCtrlID(handle_); }
  DWORD process_id() const;
  DWORD thread_id() const { return GetWindowThreadProcessId(handle_, nullptr); }
  RECT rect() const;

  // GW_OWNER; none for an unowned window.
  std::optional<Window> owner() const;

  // The first descendant with this control identifier (and class, when one is
  // given), searched depth-first in z order; throws DriverError when none.
  Window control(int id, const std::wstring& class_name = {}) const;
  std::optional<Window> find_control(int id, const std::wstring& class_name = {}) const;

  // The direct children, in z order.
  std::vector<Window> children() const;

  // Posted, never sent, so that a modal loop the message opens runs in the
  // program while the driver goes on.
  void post(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) const;
  // WM_COMMAND with this identifier and no notification, as a menu or an
  // accelerator sends it.
  void post_command(int id) const;
  // WM_SYSCOMMAND, as the system menu or the caption's buttons send it.
  void post_syscommand(WPARAM command) const;
  // BM_CLICK, the button's own click: it sends BN_CLICKED to its parent.
  void click() const;

  // Sets the text with WM_SETTEXT, as typing it would leave it.
  void set_text(const std::string& text) const;

 private:
  HWND handle_;
};

// The visible top-level windows of a process, in z order.
std::vector<Window> TopWindows(DWORD process_id);

// The first visible top-level window of the process of class `class_name`
// (for instance L"#32770", a dialog) for which `match` holds; waits until
// there is one, throwing DriverError after `timeout`.
Window WaitForWindow(DWORD process_id, const std::wstring& class_name,
                     const std::function<bool(const Window&)>& match, const std::string& what,
                     Milliseconds timeout = kDefaultTimeout);

// A visible dialog of the process with exactly this caption.
Window WaitForDialog(DWORD process_id, const std::string& caption,
                     Milliseconds timeout = kDefaultTimeout);

// Waits until the window is destroyed or hidden.
void WaitGone(const Window& window, const std::string& what,
              Milliseconds timeout = kDefaultTimeout);

// The window holding the keyboard focus in the thread, or its active window
// when no control has the focus; none when the thread has neither.
std::optional<Window> FocusOf(DWORD thread_id);

// Modifier keys for the key helpers.
enum Modifiers : unsigned {
  kNoModifiers = 0,
  kShift = 1,
  kControl = 2,
  kAlt = 4,
};

// Posts the key's down and up messages to `target` as the keyboard would
// deliver them (WM_KEYDOWN/WM_KEYUP, or WM_SYSKEYDOWN/WM_SYSKEYUP with the
// context bit when `alt`). Posted keys leave the thread's key state alone;
// Probe::set_modifiers gives Shift and Ctrl for them.
void PostKey(const Window& target, UINT virtual_key, bool alt = false);

// The same, to the window with the focus in the window's thread.
void PressKey(const Window& any_window_of_thread, UINT virtual_key, bool alt = false);

// Makes `top` the foreground window and waits until the system says it is.
void BringToFront(const Window& top);

// Makes `top` the foreground window and types the key through SendInput, with
// the modifiers held; a real keyboard's path through the system. Needs the
// display to itself: tests that use it take the CTest resource lock.
void SendKey(const Window& top, UINT virtual_key, unsigned modifiers = kNoModifiers);

// Clicks the left mouse button at a point of the screen through SendInput.
void SendClick(const Window& top, POINT screen_point);

// A point of the window's close box (the point of its caption row that the
// window itself, asked with WM_NCHITTEST, calls HTCLOSE); throws DriverError
// when it has none.
POINT CloseBoxPoint(const Window& top);

// Clicks the window's close box with the mouse (SendClick).
void ClickCloseBox(const Window& top);

}  // namespace tessark::driver

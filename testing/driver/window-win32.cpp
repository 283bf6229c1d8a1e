/*
 * Finds, reads and operates the windows of another process through their handles. Text and hit
 * tests need an answer from the window's own thread, so they go through SendMessageTimeoutW, and a
 * hung program costs a bounded wait instead of blocking the driver. The waiting functions hand
 * WaitUntil a condition that looks at the windows afresh on each call. Input takes one of two
 * ways: PostKey and PressKey put messages straight into a window's queue, while SendKey and
 * SendClick go through SendInput, which names no target, and so must call BringToFront first.
 */
#include "testing/driver/window.h"

#include <thread>

#include "testing/driver/text.h"

namespace tessark::driver {
namespace {

constexpr UINT kSendTimeoutMs = 2000;

// The handle is printed as eight hex digits: 0x1A2B gives "window 00001A2B". Narrowing to 32 bits
// loses nothing, since window handles have only 32 significant bits even in a 64-bit process.
std::string Describe(HWND handle) {
  char buffer[32];
  wsprintfA(buffer, "window %08lX",
            static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(handle)));
  return buffer;
}

// Travels to MatchControl through the LPARAM. It can live on the stack of find_control because
// EnumChildWindows returns only after its last callback.
struct ControlSearch {
  int id;
  const std::wstring* class_name;
  HWND found;
};

BOOL CALLBACK MatchControl(HWND child, LPARAM context) {
  auto* search = reinterpret_cast<ControlSearch*>(context);
  if (GetDlgCtrlID(child) != search->id) return TRUE;
  // An empty class name accepts any class. Otherwise the comparison is exact, case included, so
  // "button" does not find a "Button".
  if (!search->class_name->empty() && Window(child).class_name() != Utf8(*search->class_name))
    return TRUE;
  search->found = child;
  // FALSE ends the enumeration, which keeps a later control with the same identifier from
  // replacing this one.
  return FALSE;
}

struct TopSearch {
  DWORD process_id;
  std::vector<Window>* windows;
};

BOOL CALLBACK CollectTop(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<TopSearch*>(context);
  DWORD owner_process = 0;
  GetWindowThreadProcessId(window, &owner_process);
  // EnumWindows visits the whole desktop, so windows of other processes and hidden ones are
  // dropped here. Returning TRUE in either case keeps the enumeration going.
  if (owner_process == search->process_id && IsWindowVisible(window))
    search->windows->emplace_back(window);
  return TRUE;
}

// Builds the LPARAM of a key message: repeat count 1 in the low word, scan code from bit 16, Alt
// context in bit 29, and for a key-up both the previous-state and transition bits, 30 and 31. With
// scan code 0x3E, Alt down gives 0x203E0001 and its release 0xE03E0001.
LPARAM KeyData(UINT virtual_key, bool alt, bool up) {
  auto scan = MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC);
  std::uint32_t data = 1 | (scan << 16);
  if (alt) data |= 1u << 29;
  if (up) data |= 3u << 30;
  return static_cast<LPARAM>(data);
}

void SendInputs(std::vector<INPUT>& inputs) {
  UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  // SendInput may insert fewer events than asked, for instance when input is blocked, so a partial
  // count is an error too.
  if (sent != inputs.size())
    throw DriverError("SendInput took " + std::to_string(sent) + " of " +
                      std::to_string(inputs.size()) + " events, error " +
                      std::to_string(GetLastError()));
}

}  // namespace

std::string Window::text() const {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(handle_, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kSendTimeoutMs, &length))
    throw DriverError(Describe(handle_) + " did not answer WM_GETTEXTLENGTH");
  // One more than the reported length, because WM_GETTEXT counts the terminator in the size it is
  // given but not in the count it returns. A caption of 5 characters gets a buffer of 6, copies 5
  // and is cut to 5 below.
  std::wstring buffer(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(handle_, WM_GETTEXT, buffer.size(),
                           reinterpret_cast<LPARAM>(buffer.data()), SMTO_NORMAL, kSendTimeoutMs,
                           &copied))
    throw DriverError(Describe(handle_) + " did not answer WM_GETTEXT");
  // The text may change between the two messages. A shorter one shrinks the string to what was
  // copied; a longer one was already truncated to the buffer.
  buffer.resize(copied < buffer.size() ? copied : buffer.size() - 1);
  return Utf8(buffer);
}

std::string Window::class_name() const {
  wchar_t name[256];
  int length = GetClassNameW(handle_, name, 256);
  // GetClassNameW returns 0 on failure, so a window that has gone yields an empty name instead of
  // an exception.
  return Utf8(std::wstring_view(name, length > 0 ? static_cast<std::size_t>(length) : 0));
}

DWORD Window::style() const { return static_cast<DWORD>(GetWindowLongW(handle_, GWL_STYLE)); }

DWORD Window::ex_style() const { return static_cast<DWORD>(GetWindowLongW(handle_, GWL_EXSTYLE)); }

DWORD Window::process_id() const {
  DWORD process = 0;
  GetWindowThreadProcessId(handle_, &process);
  return process;
}

RECT Window::rect() const {
  // Zeroed first, so a window that no longer exists gives an empty rectangle; CloseBoxPoint then
  // scans nothing and throws.
  RECT area{};
  GetWindowRect(handle_, &area);
  return area;
}

std::optional<Window> Window::owner() const {
  HWND owner_window = GetWindow(handle_, GW_OWNER);
  if (!owner_window) return std::nullopt;
  return Window(owner_window);
}

std::optional<Window> Window::find_control(int id, const std::wstring& class_name) const {
  ControlSearch search{id, &class_name, nullptr};
  // Visits descendants at every depth, unlike children(), which walks one level of siblings.
  EnumChildWindows(handle_, MatchControl, reinterpret_cast<LPARAM>(&search));
  if (!search.found) return std::nullopt;
  return Window(search.found);
}

Window Window::control(int id, const std::wstring& class_name) const {
  if (auto found = find_control(id, class_name)) return *found;
  throw DriverError(Describe(handle_) + " (\"" + text() + "\") has no control " +
                    std::to_string(id) +
                    (class_name.empty() ? "" : " of class " + Utf8(class_name)));
}

std::vector<Window> Window::children() const {
  std::vector<Window> found;
  for (HWND child = GetWindow(handle_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    found.emplace_back(child);
  return found;
}

void Window::post(UINT message, WPARAM wparam, LPARAM lparam) const {
  if (!PostMessageW(handle_, message, wparam, lparam))
    throw DriverError("cannot post message " + std::to_string(message) + " to " +
                      Describe(handle_) + ", error " + std::to_string(GetLastError()));
}

// The mask keeps the high word, the notification code, at zero even for a negative identifier: -1
// becomes 0xFFFF.
void Window::post_command(int id) const { post(WM_COMMAND, static_cast<WPARAM>(id) & 0xFFFF, 0); }

void Window::post_syscommand(WPARAM command) const { post(WM_SYSCOMMAND, command, 0); }

void Window::click() const { post(BM_CLICK); }

void Window::set_text(const std::string& text) const {
  std::wstring wide = Wide(text);
  DWORD_PTR result = 0;
  // Two failures are told apart from success here: no answer in time, and an answer of FALSE from
  // a window that did not take the text.
  if (!SendMessageTimeoutW(handle_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()),
                           SMTO_NORMAL, kSendTimeoutMs, &result) ||
      !result)
    throw DriverError(Describe(handle_) + " refused WM_SETTEXT");
}

std::vector<Window> TopWindows(DWORD process_id) {
  std::vector<Window> windows;
  TopSearch search{process_id, &windows};
  EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&search));
  return windows;
}

Window WaitForWindow(DWORD process_id, const std::wstring& class_name,
                     const std::function<bool(const Window&)>& match, const std::string& what,
                     Milliseconds timeout) {
  std::optional<Window> found;
  const std::string wanted_class = Utf8(class_name);
  WaitUntil(
      [&] {
        for (const Window& window : TopWindows(process_id)) {
          try {
            // The class is checked first, so `match` sees only windows of the wanted class. Its
            // DriverError, such as a timeout in text(), merely passes over that window for this
            // round.
            if (window.class_name() == wanted_class && match(window)) {
              found = window;
              return true;
            }
          } catch (const DriverError&) {
            // A window that closes or stalls while it is looked at is not it.
          }
        }
        return false;
      },
      what + " (a visible " + wanted_class + " window of process " + std::to_string(process_id) +
          ")",
      timeout);
  // Holds a value here: WaitUntil returns normally only after the condition stored the window, and
  // throws on timeout.
  return *found;
}

Window WaitForDialog(DWORD process_id, const std::string& caption, Milliseconds timeout) {
  return WaitForWindow(
      process_id, L"#32770", [&](const Window& window) { return window.text() == caption; },
      "the dialog \"" + caption + "\"", timeout);
}

void WaitGone(const Window& window, const std::string& what, Milliseconds timeout) {
  WaitUntil([&] { return !window.exists() || !window.visible(); }, what + " to close", timeout);
}

std::optional<Window> FocusOf(DWORD thread_id) {
  GUITHREADINFO info{};
  // GetGUIThreadInfo fails unless the structure's size is filled in beforehand.
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(thread_id, &info)) return std::nullopt;
  if (info.hwndFocus) return Window(info.hwndFocus);
  if (info.hwndActive) return Window(info.hwndActive);
  return std::nullopt;
}

void PostKey(const Window& target, UINT virtual_key, bool alt) {
  const UINT down = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
  const UINT up = alt ? WM_SYSKEYUP : WM_KEYUP;
  target.post(down, virtual_key, KeyData(virtual_key, alt, false));
  // The key-down may already have ended the window (Esc in a dialog): its
  // key-up then has nobody to reach, which is no failure.
  if (!PostMessageW(target.handle(), up, virtual_key, KeyData(virtual_key, alt, true)) &&
      IsWindow(target.handle())) {
    // Reached only if the first attempt failed while the window still exists. Going through post()
    // this time turns a repeated failure into a DriverError.
    target.post(up, virtual_key, KeyData(virtual_key, alt, true));
  }
}

void PressKey(const Window& any_window_of_thread, UINT virtual_key, bool alt) {
  auto focus = FocusOf(any_window_of_thread.thread_id());
  if (!focus)
    throw DriverError("the thread of " + Describe(any_window_of_thread.handle()) +
                      " has no focus and no active window");
  PostKey(*focus, virtual_key, alt);
}

void BringToFront(const Window& top) {
  WaitUntil(
      [&] {
        if (GetForegroundWindow() == top.handle()) return true;
        // The system may refuse or delay this request, so its result is not relied on; success is
        // what a later round reads from GetForegroundWindow.
        SetForegroundWindow(top.handle());
        return false;
      },
      Describe(top.handle()) + " to come to the foreground");
}

void SendKey(const Window& top, UINT virtual_key, unsigned modifiers) {
  BringToFront(top);
  std::vector<WORD> held;
  if (modifiers & kShift) held.push_back(VK_SHIFT);
  if (modifiers & kControl) held.push_back(VK_CONTROL);
  if (modifiers & kAlt) held.push_back(VK_MENU);
  std::vector<INPUT> inputs;
  auto key = [&inputs](WORD code, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = code;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(code, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    inputs.push_back(input);
  };
  // Modifiers go down before the key and come up after it in reverse order, so none stays pressed.
  // Ctrl+Shift with a key makes six events, passed in a single SendInput call so that other input
  // cannot fall between them.
  for (WORD code : held) key(code, false);
  key(static_cast<WORD>(virtual_key), false);
  key(static_cast<WORD>(virtual_key), true);
  for (auto it = held.rbegin(); it != held.rend(); ++it) key(*it, true);
  SendInputs(inputs);
}

void SendClick(const Window& top, POINT screen_point) {
  BringToFront(top);
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  std::vector<INPUT> inputs(3);
  for (INPUT& input : inputs) {
    input.type = INPUT_MOUSE;
    // Absolute mouse coordinates run from 0 to 65535 across the primary screen. At a width of
    // 1920, x = 0 maps to 0 and x = 1919 to 65535, hence the division by width - 1.
    input.mi.dx = MulDiv(screen_point.x, 65535, width - 1);
    input.mi.dy = MulDiv(screen_point.y, 65535, height - 1);
  }
  inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
  inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
  SendInputs(inputs);
}

POINT CloseBoxPoint(const Window& top) {
  const RECT area = top.rect();
  // Right to left along the caption rows, the close box being rightmost.
  for (int y = area.top + 2; y < area.top + 40 && y < area.bottom; y += 2) {
    for (int x = area.right - 2; x > area.right - 60 && x > area.left; x -= 2) {
      DWORD_PTR hit = 0;
      if (SendMessageTimeoutW(top.handle(), WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_NORMAL,
                              kSendTimeoutMs, &hit) &&
          hit == HTCLOSE)
        return POINT{x, y};
    }
  }
  throw DriverError(Describe(top.handle()) + " shows no close box");
}

void ClickCloseBox(const Window& top) { SendClick(top, CloseBoxPoint(top)); }

}  // namespace tessark::driver

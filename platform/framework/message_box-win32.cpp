/*
 * Shows message boxes through a replaceable function and keeps a stack of their help contexts. The
 * context is pushed before the blocking call and popped after it, so code run from the box's own
 * message loop can ask what the innermost box offers.
 */
#include "platform/framework/message_box.h"

#include <vector>

#include "platform/framework/layer_ids.h"
#include "platform/framework/win_app.h"

namespace tessark {

namespace {

// Help contexts of the boxes being shown, innermost last.
std::vector<DWORD>& ShownBoxes() {
  static std::vector<DWORD> boxes;
  return boxes;
}

}  // namespace

MessageBoxFunction& ActiveMessageBox() {
  static MessageBoxFunction function = &::MessageBoxA;
  return function;
}

bool MessageBoxShown() { return !ShownBoxes().empty(); }

// 0 can also come from a box without help; MessageBoxShown() tells the two apart.
DWORD MessageBoxHelpContext() { return ShownBoxes().empty() ? 0 : ShownBoxes().back(); }

int LayerMessageBox(const std::string& text, UINT type, DWORD help_context) {
  if ((type & MB_ICONMASK) == 0) type |= MB_ICONEXCLAMATION;
  CWinApp* app = CurrentApp();
  const char* caption = app != nullptr && app->m_pszAppName != nullptr ? app->m_pszAppName : "";
  // The destructor pops the context even if the call leaves by an exception, keeping nested boxes
  // in step.
  struct Showing {
    explicit Showing(DWORD context) { ShownBoxes().push_back(context); }
    ~Showing() { ShownBoxes().pop_back(); }
    Showing(const Showing&) = delete;
    Showing& operator=(const Showing&) = delete;
  } showing(help_context);
  return ActiveMessageBox()(DefaultOwner(), text.c_str(), caption, type);
}

int LayerMessageBox(UINT text_id, UINT type) {
  return LayerMessageBox(LoadResourceString(text_id), type, HID_BASE_MESSAGE + text_id);
}

}  // namespace tessark

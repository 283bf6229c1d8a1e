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

DWORD MessageBoxHelpContext() { return ShownBoxes().empty() ? 0 : ShownBoxes().back(); }

int LayerMessageBox(const std::string& text, UINT type, DWORD help_context) {
  if ((type & MB_ICONMASK) == 0) type |= MB_ICONEXCLAMATION;
  CWinApp* app = AfxGetApp();
  const char* caption = app != nullptr && app->m_pszAppName != nullptr ? app->m_pszAppName : "";
  auto& shown = ShownBoxes();
  shown.push_back(help_context);
  const int answer = ActiveMessageBox()(DefaultOwner(), text.c_str(), caption, type);
  shown.pop_back();
  return answer;
}

int LayerMessageBox(UINT text_id, UINT type) {
  return LayerMessageBox(LoadResourceString(text_id), type, HID_BASE_MESSAGE + text_id);
}

}  // namespace tessark

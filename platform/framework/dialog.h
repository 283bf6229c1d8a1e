// Modal dialogs from templates found by number in the program's resources.
// The layer centres each dialog as it opens, disables its owner while it
// runs, routes its messages through the message maps (commands it does not
// handle go on to the application object) and reports an exception that
// leaves a handler instead of letting it unwind through the system.
#pragma once

#include <windows.h>

#include "platform/framework/wnd.h"

class CDialog : public CWnd {
  DECLARE_MESSAGE_MAP()

 public:
  // `parent` null: the owner is the main window's last active pop-up.
  explicit CDialog(UINT template_id, CWnd* parent = nullptr);
  ~CDialog() override;

  // Runs the dialog until EndDialog; its result, or -1 when the template is
  // missing or the window cannot be created.
  virtual INT_PTR DoModal();
  // Ends the modal run with `result` once the current message is handled.
  void EndDialog(int result);

  UINT GetTemplateId() const { return m_nIDTemplate; }

 protected:
  // When the window exists, before it is shown. TRUE gives the focus to the
  // first control with a tab stop.
  virtual BOOL OnInitDialog();
  // Moves data between the controls and members; nothing by default.
  virtual void DoDataExchange();
  // IDOK: data exchange, then EndDialog(IDOK).
  virtual void OnOK();
  // IDCANCEL: EndDialog(IDCANCEL).
  virtual void OnCancel();

  UINT m_nIDTemplate;
  CWnd* m_pParentWnd;

 private:
  // WM_HELP: help is reached through F1 and ID_HELP, not the system's
  // context help.
  LRESULT OnHelpInfo(WPARAM, LPARAM) { return TRUE; }

  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  INT_PTR HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void CentreWindow();

  bool closing_active_ = false;
};

namespace tessark {

// The dialogs running modally, innermost last; the layer's help and the
// owner of new dialogs follow it.
CDialog* FrontDialog();

}  // namespace tessark

// The main dialog: one button that starts the convert command, an About
// entry in the system menu, and the application icon as its window icons,
// drawn by the dialog itself while minimised.
#pragma once

#include "platform/framework/dialog.h"

class CConvertDlg : public CDialog {
  DECLARE_MESSAGE_MAP()

 public:
  // Loads the application icon; `parent` null for the main window.
  explicit CConvertDlg(CWnd* parent = nullptr);

 protected:
  void DoDataExchange() override;
  // Adds the separator and the About entry to the system menu and sets both
  // window icons.
  BOOL OnInitDialog() override;

  // The About entry opens the About box; every other command gets the
  // default handling.
  void OnSysCommand(UINT id, LPARAM lparam);
  // Draws the icon centred in the minimised window.
  void OnPaint();
  // The image shown while the minimised window is dragged.
  HCURSOR OnQueryDragIcon();
  // The button: asks for a bitmap file and writes its character picture to
  // the text file beside it (see convert_command.cpp).
  void OnConvert();

  HICON m_hAppIcon;
};

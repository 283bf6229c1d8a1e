#include "app/convert_app.h"

#include "app/convert_dlg.h"
#include "platform/framework/layer_ids.h"

BEGIN_MESSAGE_MAP(CConvertApp, CWinApp)
tessark::OnCommand<ID_HELP, &CWinApp::OnHelp>(), END_MESSAGE_MAP(CConvertApp, CWinApp)

                                                     CConvertApp::CConvertApp()
    : CWinApp(nullptr) {}

BOOL CConvertApp::InitInstance() {
  Enable3dControlsStatic();
  CConvertDlg dialog(nullptr);
  m_pMainWnd = &dialog;
  dialog.DoModal();
  return FALSE;
}

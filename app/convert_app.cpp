/*
 * Runs the whole program inside InitInstance: the main dialog lives on its stack, and DoModal
 * returns only once that dialog has ended.
 */
#include "app/convert_app.h"

#include "app/convert_dlg.h"
#include "platform/framework/layer_ids.h"

const tessark::MessageMapEntry CConvertApp::kMessageEntries[] = {
    tessark::OnCommand<ID_HELP, &CWinApp::OnHelp>(),
};
IMPLEMENT_MESSAGE_MAP(CConvertApp, CWinApp);

CConvertApp::CConvertApp() : CWinApp(nullptr) {}

BOOL CConvertApp::InitInstance() {
  Enable3dControlsStatic();
  CConvertDlg dialog(nullptr);
  m_pMainWnd = &dialog;
  dialog.DoModal();
  return FALSE;
}

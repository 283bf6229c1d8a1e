/*
 * Gives the main window its menu, icons and painting. The constructor loads one icon, OnInitDialog
 * hands it to the window and extends the system menu, and the message table leads to handlers that
 * reuse the icon or open the About box.
 */
#include "app/convert_dlg.h"

#include <string>

#include "app/about_box.h"
#include "app/dialog_geometry.h"
#include "platform/framework/win_app.h"
#include "res/resource_ids.h"

// The convert command's entry follows these three.
const tessark::MessageMapEntry CConvertDlg::kMessageEntries[] = {
    tessark::OnMessage<WM_SYSCOMMAND, &CConvertDlg::OnSysCommand>(),
    tessark::OnMessage<WM_PAINT, &CConvertDlg::OnPaint>(),
    tessark::OnMessage<WM_QUERYDRAGICON, &CConvertDlg::OnQueryDragIcon>(),
    tessark::OnNotification<BN_CLICKED, IDC_CONVERT, &CConvertDlg::OnConvert>(),
};
IMPLEMENT_MESSAGE_MAP(CConvertDlg, CDialog);

CConvertDlg::CConvertDlg(CWnd* parent)
    : CDialog(IDD_CONVERT, parent),
      m_hAppIcon(::LoadIconA(ResourceModule(), MAKEINTRESOURCEA(IDI_APP))) {}

void CConvertDlg::DoDataExchange() {}

BOOL CConvertDlg::OnInitDialog() {
  CDialog::OnInitDialog();

  CMenu system_menu = GetSystemMenu(FALSE);
  if (system_menu) {
    const std::string about_item = tessark::LoadResourceString(IDS_ABOUT_ITEM);
    // Separator and entry go in together or not at all, so a missing string leaves no bare
    // separator at the end of the menu.
    if (!about_item.empty()) {
      system_menu.AppendMenu(MF_SEPARATOR);
      system_menu.AppendMenu(MF_STRING, ID_SYS_ABOUT, about_item.c_str());
    }
  }

  SetIcon(m_hAppIcon, TRUE);
  SetIcon(m_hAppIcon, FALSE);
  return TRUE;
}

void CConvertDlg::OnSysCommand(UINT id, LPARAM) {
  if (tessark::IsAboutCommand(id)) {
    CAboutBox about;
    about.DoModal();
  } else {
    // Moving, sizing and closing arrive here too and would stop working without the default
    // handling.
    Default();
  }
}

void CConvertDlg::OnPaint() {
  if (IsIconic()) {
    // Created in this branch only: beginning a paint clears the update region, which would leave
    // the default handling below nothing to draw.
    CPaintDC dc(m_hWnd);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.GetSafeHdc()), 0);
    const int cx = ::GetSystemMetrics(SM_CXICON);
    const int cy = ::GetSystemMetrics(SM_CYICON);
    RECT client;
    GetClientRect(&client);
    const tessark::IconOrigin origin =
        tessark::CentredIconOrigin(client.right - client.left, client.bottom - client.top, cx, cy);
    dc.DrawIcon(origin.x, origin.y, m_hAppIcon);
  } else {
    Default();
  }
}

HCURSOR CConvertDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hAppIcon); }

// The About box: the icon, the program's name and version, a copyright
// and a contact line, and OK.
#pragma once

#include "platform/framework/dialog.h"

class CAboutBox : public CDialog {
  DECLARE_MESSAGE_MAP()

 public:
  CAboutBox();

 protected:
  void DoDataExchange() override;
};

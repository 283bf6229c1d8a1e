// The application: runs the main dialog modally, then ends the program.
#pragma once

#include "platform/framework/win_app.h"

class CConvertApp : public CWinApp {
  DECLARE_MESSAGE_MAP()

 public:
  // A null name: the title is the executable's name.
  CConvertApp();

  // Turns on the 3-D control look, runs the main dialog, and returns FALSE
  // so that no message loop follows.
  BOOL InitInstance() override;
};

// Numbers of the program's resources, shared by the code and the resource
// script; plain macros so that the resource compiler can read them too.
#pragma once

#define IDD_ABOUT 100
#define IDS_ABOUT_ITEM 101
#define IDD_CONVERT 102
#define IDI_APP 128
#define IDC_CONVERT 1000

// The system-menu command of the About entry. The system keeps the low four
// bits of WM_SYSCOMMAND identifiers for itself.
#define ID_SYS_ABOUT 0x0010

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

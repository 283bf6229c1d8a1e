/*
 * Binds template IDD_ABOUT and leaves the behaviour to the base class.
 */
#include "app/about_box.h"

#include "res/resource_ids.h"

IMPLEMENT_EMPTY_MESSAGE_MAP(CAboutBox, CDialog);

CAboutBox::CAboutBox() : CDialog(IDD_ABOUT, nullptr) {}

void CAboutBox::DoDataExchange() {}

// The one application object of the program; the layer's WinMain runs it.
#include "app/convert_app.h"

CConvertApp theApp;

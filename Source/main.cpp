// Entry point: hands control to the toolkit, which creates the application object.
#include "MainWindow.h"

wxIMPLEMENT_APP(VolumeRenderingApp);

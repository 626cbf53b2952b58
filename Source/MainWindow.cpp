// The application object and the main window with its frame loop.
#include "MainWindow.h"

VolumeRenderingApp::~VolumeRenderingApp() = default;

bool VolumeRenderingApp::OnInit()
{
    return true;
}

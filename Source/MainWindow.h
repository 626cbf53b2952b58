// The application object and the main window with its frame loop.
#pragma once

#include <wx/app.h>

class MainWindow;

class VolumeRenderingApp : public wxApp
{
public:
    ~VolumeRenderingApp() override;
    bool OnInit() override;

private:
    MainWindow* mainWindow = nullptr;
};

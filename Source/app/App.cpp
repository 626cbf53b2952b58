// The application object: the main window, and the files the command line names.
#include "App.h"

#include "MainWindow.h"

VolumeRenderingApp::~VolumeRenderingApp() = default;

bool VolumeRenderingApp::OnInit()
{
    mainWindow = new MainWindow("HalcosaRendering", true);
    mainWindow->Show(true);
    mainWindow->GetFiles()->SetVerbose(commandLine.verbose);
    // The names as the bytes they were given: the file-name conversion gives them back to the
    // open call unchanged, UTF-8 or not.
    wxArrayString files;
    if (!commandLine.dataSet.empty())
        files.Add(wxString(commandLine.dataSet.c_str(), *wxConvFileName));
    if (!commandLine.plot.empty())
        files.Add(wxString(commandLine.plot.c_str(), *wxConvFileName));
    // Once the window is on screen and its canvas ready, as if the user had opened them.
    if (!files.empty())
        mainWindow->CallAfter([window = mainWindow, files] { window->OpenFiles(files); });
    return true;
}

// The application object: the main window, and the files the command line names.
#pragma once

#include <wx/app.h>

#include "CommandLine.h"

class MainWindow;

class VolumeRenderingApp : public wxApp
{
public:
    ~VolumeRenderingApp() override;
    // The command line main() has parsed and checked (a window's, not a batch render's).
    void SetCommandLine(const CommandLine& line) { commandLine = line; }
    // Creates and shows the main window and opens the files named on the command line.
    bool OnInit() override;

private:
    CommandLine commandLine;
    MainWindow* mainWindow = nullptr;  // not owned: the toolkit destroys top-level windows
};

// Where the program finds its resource folder (grid.bmp and the other files under Resources/) and
// the folder its file dialogs open in (the sample data sets).
#pragma once

#include <vector>

#include <wx/string.h>

// The folders searched for the resources, in order: <exeDir>/Resources, <exeDir>/../Resources,
// <exeDir>/../share/halcosa/Resources, the installed folder and the source tree's folder known
// at build time, then ./Resources relative to the working directory.
std::vector<wxString> ResourceFolderCandidates(const wxString& exeDir);

// The first candidate for exeDir that is an existing folder; ./Resources when none is.
wxString FindResourceFolder(const wxString& exeDir);

// The resource folder of the running program (searched once, from its executable's folder).
wxString GetResourceFolder();

// Full path of the resource file name.type in the resource folder, e.g. ("grid", "bmp").
wxString GetResourcePath(const wxString& name, const wxString& type);

// The installed sample folders, in order: <exeDir>/../share/halcosa/DataSets, then the installed
// folder known at build time.
std::vector<wxString> DataSetFolderCandidates(const wxString& exeDir);

// The folder a data set or plot file dialog opens in: "./DataSets" when the working directory
// has that folder; otherwise the first candidate for exeDir that is an existing folder (as an
// absolute path); otherwise "./DataSets" all the same.
wxString FindDataSetFolder(const wxString& exeDir);

// FindDataSetFolder for the running program's executable. Looked up at each call, since the
// working directory can change while the program runs.
wxString DefaultDataSetFolder();

// Finding the resource folder and the sample data set folder whether the program runs from the
// build folder, from the repository, from any working directory or installed.
#include "Resources.h"

#include <wx/filename.h>
#include <wx/stdpaths.h>

namespace
{

// Builds ordered lists of candidate folders and settles on the first that exists. The resource
// search tries the working directory last, the data set search tries it first, and both fall back
// to a relative path when nothing is found. The finders take the executable's folder as an
// argument; the wrappers GetResourceFolder and DefaultDataSetFolder supply that of the running
// program.
const char* const LOCAL_RESOURCES = "./Resources";
const char* const LOCAL_DATA_SETS = "./DataSets";

}  // namespace

std::vector<wxString> ResourceFolderCandidates(const wxString& exeDir)
{
    std::vector<wxString> candidates;
    // With an empty folder these would become paths from the file system's root, such as
    // /Resources.
    if (!exeDir.empty())
    {
        candidates.push_back(exeDir + "/Resources");
        candidates.push_back(exeDir + "/../Resources");
        candidates.push_back(exeDir + "/../share/halcosa/Resources");
    }
#ifdef HALCOSA_INSTALL_RESOURCES
    candidates.push_back(wxString::FromUTF8(HALCOSA_INSTALL_RESOURCES));
#endif
#ifdef HALCOSA_SOURCE_RESOURCES
    candidates.push_back(wxString::FromUTF8(HALCOSA_SOURCE_RESOURCES));
#endif
    candidates.push_back(LOCAL_RESOURCES);
    return candidates;
}

wxString FindResourceFolder(const wxString& exeDir)
{
    for (const wxString& folder : ResourceFolderCandidates(exeDir))
        if (wxFileName::DirExists(folder))
        {
            // DirName takes the whole string as a folder, so its last part is not split off as a
            // file name. Normalizing then resolves the dots: /opt/bin/../share becomes /opt/share.
            wxFileName name = wxFileName::DirName(folder);
            name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
            wxString path = name.GetPath();
            return path;
        }
    return LOCAL_RESOURCES;
}

wxString GetResourceFolder()
{
    // Initialised at the first call and kept. A folder that was found is absolute, so a later
    // change of working directory does not move it.
    static const wxString folder =
        FindResourceFolder(wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath());
    return folder;
}

wxString GetResourcePath(const wxString& name, const wxString& type)
{
    return GetResourceFolder() + "/" + name + "." + type;
}

std::vector<wxString> DataSetFolderCandidates(const wxString& exeDir)
{
    std::vector<wxString> candidates;
    if (!exeDir.empty())
        candidates.push_back(exeDir + "/../share/halcosa/DataSets");
#ifdef HALCOSA_INSTALL_DATASETS
    candidates.push_back(wxString::FromUTF8(HALCOSA_INSTALL_DATASETS));
#endif
    return candidates;
}

wxString FindDataSetFolder(const wxString& exeDir)
{
    // A ./DataSets in the working directory wins: the repository's samples or the user's own.
    if (wxFileName::DirExists(LOCAL_DATA_SETS))
        return LOCAL_DATA_SETS;
    for (const wxString& folder : DataSetFolderCandidates(exeDir))
        if (wxFileName::DirExists(folder))
        {
            wxFileName name = wxFileName::DirName(folder);
            name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
            return name.GetPath();
        }
    return LOCAL_DATA_SETS;
}

wxString DefaultDataSetFolder()
{
    return FindDataSetFolder(wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath());
}

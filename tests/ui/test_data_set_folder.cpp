// The folder the file dialogs open in: ./DataSets of the working directory, else the samples of
// an installation laid out around a (fake) executable folder, else ./DataSets all the same.
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include <wx/filename.h>

#include "Harness.h"
#include "Resources.h"

namespace
{

std::string Normal(const std::string& path)
{
    wxFileName name = wxFileName::DirName(path);
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return name.GetPath().ToStdString();
}

void MakeFolder(const std::string& path)
{
    ASSERT_TRUE(wxFileName::Mkdir(path, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL)) << path;
}

// What the working directory holds under the name DataSets.
enum class Local
{
    None,
    Folder,
    File,
};

enum class Expect
{
    Local,      // "./DataSets"
    Installed,  // <prefix>/share/halcosa/DataSets as an absolute path
};

struct Case
{
    const char* name;
    Local local;
    bool installed;  // <prefix>/share/halcosa/DataSets exists beside <prefix>/bin
    Expect expect;
};

const Case CASES[] = {
    {"a ./DataSets folder wins over the installed samples", Local::Folder, true, Expect::Local},
    {"a ./DataSets folder, nothing installed", Local::Folder, false, Expect::Local},
    {"no ./DataSets: the installed samples", Local::None, true, Expect::Installed},
    {"a file named DataSets is no folder", Local::File, true, Expect::Installed},
    {"nothing anywhere: ./DataSets all the same", Local::None, false, Expect::Local},
};

TEST(DataSetFolder, WorkingDirectoryThenInstalledSamplesThenLocalName)
{
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    for (const Case& c : CASES)
    {
        SCOPED_TRACE(c.name);
        const std::string root = harness::TempDir();
        const std::string prefix = root + "/prefix";
        const std::string exeDir = prefix + "/bin";
        const std::string work = root + "/work";
        MakeFolder(exeDir);
        MakeFolder(work);
        if (c.installed)
            MakeFolder(prefix + "/share/halcosa/DataSets");
        if (c.local == Local::Folder)
            MakeFolder(work + "/DataSets");
        if (c.local == Local::File)
            harness::WriteFile(work + "/DataSets", "not a folder\n");

        // The installed folder of this build's own prefix would answer the last row.
        const std::vector<wxString> candidates = DataSetFolderCandidates(exeDir);
        ASSERT_FALSE(candidates.empty());
        EXPECT_EQ(Normal(candidates.front().ToStdString()),
                  Normal(prefix + "/share/halcosa/DataSets"));
        if (!c.installed && c.local != Local::Folder && wxFileName::DirExists(candidates.back()))
        {
            GTEST_LOG_(INFO) << "skipped: this machine has an installation at "
                             << candidates.back();
            continue;
        }

        ASSERT_EQ(chdir(work.c_str()), 0);
        const wxString folder = FindDataSetFolder(exeDir);
        ASSERT_EQ(chdir(previous), 0);
        if (c.expect == Expect::Local)
            EXPECT_EQ(folder.ToStdString(), "./DataSets");
        else
            EXPECT_EQ(folder.ToStdString(), Normal(prefix + "/share/halcosa/DataSets"));
    }
}

}  // namespace

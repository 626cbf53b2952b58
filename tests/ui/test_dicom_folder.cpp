// "Open DICOM Folder..." in the real window: the folder dialog answered with real input, the
// list of a folder's series and the chosen one loaded, the refusals that change nothing; and the
// data-set dialog's first filter letting through the names that DICOM files usually have.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/choicdlg.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

#include "ControlIds.h"
#include "FileDialogDriver.h"
#include "RendererCanvas.h"
#include "Harness.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "Screen.h"

namespace
{

// Opens folders of DICOM files, through the menu and the real folder dialog or by calling
// OpenDicomFolder, and checks what the window then shows. The fixture runs the MakeDicomFolder
// program to write two series into a temporary folder. A SeriesChooser must be alive before the
// folder is opened: it answers the series list and keeps its title, its labels and the message
// boxes for the checks afterwards. The last two tests cover which file names count as DICOM, once
// as GTK applies the dialog's filter and once by calling LooksLikeDicomName.
const std::string DATA = HALCOSA_SOURCE_DIR "/DataSets/";
// After a load the window shows the name of a file of the series, not the series' description;
// these are the names expected for the two series.
const char* const HEAD_FIRST = "IM0001";
const char* const SCOUT_FIRST = "1.2.826.0.1.3680043.9.7.50.1";

// Answers the series list by choosing the entry whose label starts with `choose` (Cancel when
// empty) and keeps the labels it offered; lets the folder and file dialogs show.
class SeriesChooser
{
public:
    // The handler captures `this` and runs later, when a dialog opens, so the object has to stay
    // where it was built for as long as dialogs may appear.
    explicit SeriesChooser(std::string choose_)
        : choose(std::move(choose_)),
          recorder(
              [this](wxDialog* dialog)
              {
                  auto* list = dynamic_cast<wxSingleChoiceDialog*>(dialog);
                  if (!list)
                      return harness::LetFileDialogsShow()(dialog);
                  message = list->GetTitle().ToStdString();
                  // The dialog is not asked for its list box; the first one among its direct
                  // children is taken.
                  wxListBox* box = nullptr;
                  for (wxWindow* child : list->GetChildren())
                      if (!box)
                          box = dynamic_cast<wxListBox*>(child);
                  if (!box)
                      return static_cast<int>(wxID_CANCEL);
                  for (unsigned i = 0; i < box->GetCount(); ++i)
                  {
                      labels.push_back(box->GetString(i).ToStdString());
                      // rfind from position 0 is a prefix test: "Scout" matches "Scout (CT), 48 x
                      // 40 x 4, 4 files". If several labels matched, the last would be selected.
                      if (!choose.empty() && labels.back().rfind(choose, 0) == 0)
                          list->SetSelection(static_cast<int>(i));
                  }
                  return static_cast<int>(choose.empty() ? wxID_CANCEL : wxID_OK);
              })
    {
    }

    std::string choose;
    std::string message;
    std::vector<std::string> labels;
    // Declared last, so it is built after the members its handler uses and destroyed before them.
    harness::ModalRecorder recorder;
};

class DicomFolder : public harness::MainWindowFixture
{
protected:
    void SetUp() override
    {
        // The base class comes first: it provides the window and the renderer that the tests use.
        harness::MainWindowFixture::SetUp();
        folder = harness::TempDir() + "/series";
        mkdir(folder.c_str(), 0700);
        // The single quotes keep each path one word for the shell, even with spaces in it.
        const std::string command =
            std::string("'") + HALCOSA_BINARY_DIR + "/MakeDicomFolder' '" + folder + "'";
        // A fatal failure here makes GoogleTest skip the test's body, so no test runs on an empty
        // folder.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // File > "Open DICOM Folder..." with the keyboard, the folder dialog answered with `path`.
    harness::FileDialogResult OpenWithMenu(const std::string& path)
    {
        // The number of key steps is worked out from the menu itself, so moving the entry does not
        // break the test.
        const int steps = harness::FileMenuSteps(window, ID_OPEN_DICOM_FOLDER);
        EXPECT_GT(steps, 0);
        return harness::DriveFileDialog({"Open DICOM Folder", path},
                                        [steps] { harness::TypeFileMenuChoice(steps); });
    }

    std::string Shown(wxStaticText* text) { return text->GetLabel().ToStdString(); }

    std::string folder;
};

}  // namespace

// Two series: the list names each with its description, modality, size and file count, and
// the one chosen loads (the scout, then the head); cancelling the list changes nothing.
TEST_F(DicomFolder, TheFolderDialogListsTheSeriesAndTheChosenOneLoads)
{
    const wxPoint at = renderer->GetScreenPosition();
    // The menu is worked with the keyboard, so a click into the view first brings the keys to this
    // window.
    harness::ClickAt(wxPoint(at.x + renderer->GetSize().x / 2, at.y + renderer->GetSize().y / 2));
    {
        SeriesChooser chooser("Scout");
        const harness::FileDialogResult result = OpenWithMenu(folder);
        ASSERT_TRUE(result.driven) << result.log;
        EXPECT_EQ(result.returnCode, wxID_OK);
        EXPECT_EQ(result.path, folder);
        EXPECT_EQ(chooser.recorder.ErrorMessages(), std::vector<std::string>());
        EXPECT_EQ(chooser.message, "Open DICOM Series");
        // Compared as a whole, which also fixes the order: Head comes before Scout, whichever is
        // chosen.
        EXPECT_EQ(chooser.labels, (std::vector<std::string>{"Head (CT), 64 x 64 x 20, 20 files",
                                                            "Scout (CT), 48 x 40 x 4, 4 files"}));
        EXPECT_EQ(Shown(window->GetFiles()->GetDataSetNameText()), SCOUT_FIRST);
        // Searched for rather than compared, so the label may hold more than the dimensions.
        EXPECT_NE(Shown(window->GetFiles()->GetDataSetSizeText()).find("48x40x4"),
                  std::string::npos)
            << Shown(window->GetFiles()->GetDataSetSizeText());
        EXPECT_TRUE(renderer->Renderer().Settings().useTexture) << "the first load shows the data";
        EXPECT_EQ(window->GetFiles()->GetDataSetFolder(), folder);
    }
    {
        // Each step has its own scope, so one chooser's recorder is gone before the next is
        // installed.
        SeriesChooser chooser("Head");
        ASSERT_TRUE(window->GetFiles()->OpenDicomFolder(folder));
        EXPECT_EQ(Shown(window->GetFiles()->GetDataSetNameText()), HEAD_FIRST);
        EXPECT_NE(Shown(window->GetFiles()->GetDataSetSizeText()).find("64x64x20"),
                  std::string::npos)
            << Shown(window->GetFiles()->GetDataSetSizeText());
        // Guards the read of entry 0, the most recent one. What is remembered is the path of the
        // series' file, not the folder.
        ASSERT_GE(window->GetFiles()->GetFileHistory()->GetCount(), 1u);
        EXPECT_EQ(window->GetFiles()->GetFileHistory()->GetHistoryFile(0),
                  folder + "/" + HEAD_FIRST);
    }
    {
        // An empty choice cancels, yet the labels are still gathered: two of them prove that the
        // list did appear before the refusal.
        SeriesChooser cancel("");
        const std::string size = Shown(window->GetFiles()->GetDataSetSizeText());
        EXPECT_FALSE(window->GetFiles()->OpenDicomFolder(folder));
        EXPECT_EQ(cancel.labels.size(), 2u);
        EXPECT_EQ(Shown(window->GetFiles()->GetDataSetNameText()), HEAD_FIRST);
        EXPECT_EQ(Shown(window->GetFiles()->GetDataSetSizeText()), size);
    }
}

// One series loads at once, without a list.
TEST_F(DicomFolder, ASingleSeriesLoadsWithoutAList)
{
    const std::string single = harness::TempDir() + "/single";
    mkdir(single.c_str(), 0700);
    for (int i = 1; i <= 4; ++i)
    {
        const std::string name = std::string("/") + SCOUT_FIRST;
        // Swaps the last digit of the first scout file's name for i, so i = 3 gives the name
        // ending in ".50.3". Moving these four files leaves a folder with the scout alone.
        const std::string file = name.substr(0, name.size() - 1) + std::to_string(i);
        ASSERT_EQ(rename((folder + file).c_str(), (single + file).c_str()), 0);
    }
    // A matching choice is given on purpose: if a list did appear, the load would still succeed
    // and the check on the labels would report the list.
    SeriesChooser chooser("Scout");
    ASSERT_TRUE(window->GetFiles()->OpenDicomFolder(single));
    EXPECT_TRUE(chooser.labels.empty()) << "no list for one series";
    EXPECT_EQ(chooser.recorder.Records().size(), 0u);
    EXPECT_EQ(Shown(window->GetFiles()->GetDataSetNameText()), SCOUT_FIRST);
}

// Folders that hold no series or cannot be listed: one plain message each, and the data set
// shown stays.
TEST_F(DicomFolder, AFolderWithoutSeriesSaysSoAndChangesNothing)
{
    // Something has to be shown already, or "the data set stays" could not be seen. It is also the
    // single history entry counted below.
    ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(DATA + "caffeine.vt"));
    const std::string others = harness::TempDir() + "/others";
    mkdir(others.c_str(), 0700);
    for (int i = 0; i < 50; ++i)
        harness::WriteFile(others + "/note" + std::to_string(i), "not an image");
    // Zero bytes followed by "DICM" are how a DICOM file begins, but the bytes after them are no
    // valid content. Such a file must not count as a series or cause a message of its own.
    harness::WriteFile(others + "/damaged", std::string(128, '\0') + "DICM" + std::string(40, 'x'));
    const struct
    {
        std::string path;
        std::string message;
    } rows[] = {
        {others, "The folder '" + others + "' holds no DICOM series."},
        {others + "/missing", "The folder '" + others + "/missing' does not exist."},
        {others + "/note1", "The folder '" + others + "/note1' is not a folder."},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.path);
        SeriesChooser chooser("Head");
        EXPECT_FALSE(window->GetFiles()->OpenDicomFolder(row.path));
        EXPECT_EQ(chooser.recorder.ErrorMessages(), std::vector<std::string>{row.message});
        EXPECT_TRUE(chooser.labels.empty());
        EXPECT_EQ(Shown(window->GetFiles()->GetDataSetNameText()), "caffeine.vt");
        EXPECT_EQ(window->GetFiles()->GetFileHistory()->GetCount(), 1u);
    }
}

// The "Open Data Set..." dialog's first filter, "All volume files", as GTK itself applies it:
// its patterns, and the DICOM files' usual names; other names stay hidden.
TEST_F(DicomFolder, TheDataSetDialogsFirstFilterShowsDicomNames)
{
    // Passed straight to GTK, so the fields must keep the order and types of GTK's own filter info
    // structure. Declaring it here spares the test GTK's headers.
    struct FilterInfo
    {
        int contains;
        const char* filename;
        const char* uri;
        const char* displayName;
        const char* mimeType;
    };
    // Has the layout of GLib's singly linked list node: the data pointer, then the next node.
    struct FilterList
    {
        void* data;
        FilterList* next;
    };
    using ListFilters = FilterList* (*)(void*);
    using Filter = int (*)(void*, const FilterInfo*);
    // Looks the functions up among the libraries already loaded. With another toolkit they would
    // be null, and the assertion below stops the test before they are called.
    const auto list =
        reinterpret_cast<ListFilters>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_list_filters"));
    const auto filter = reinterpret_cast<Filter>(dlsym(RTLD_DEFAULT, "gtk_file_filter_filter"));
    ASSERT_TRUE(list && filter) << "the toolkit is GTK's";
    const struct
    {
        const char* name;
        bool shown;
    } rows[] = {{"IM0001", true},      {"I10", true},         {"1.2.840.113619.2.55", true},
                {"head.nii.gz", true}, {"slice.dcm", true},   {"caffeine.vt", true},
                {"notes.txt", false},  {"picture.png", false}, {"v1.2.txt", false}};
    std::vector<std::string> wrong;
    bool checked = false;
    harness::ModalRecorder boxes(
        [&](wxDialog* dialog)
        {
            auto* files = dynamic_cast<wxFileDialog*>(dialog);
            // Only the first file dialog is examined; whatever else opens is cancelled.
            if (!files || checked)
                return static_cast<int>(wxID_CANCEL);
            checked = true;
            // The filters have to be read in this handler, while the dialog and its GTK widget
            // exist. The list's first node is the filter the dialog offers first.
            FilterList* filters = list(files->GetHandle());
            if (!filters)
                return static_cast<int>(wxID_CANCEL);
            for (const auto& row : rows)
            {
                // The flag says which field is filled, here the display name, so the filter judges
                // the name alone and no such file has to exist.
                const FilterInfo info = {1 << 2, nullptr, nullptr, row.name, nullptr};
                // GTK answers with an int, so it is turned into a bool before the comparison.
                // Mismatches are gathered so that one run reports them together.
                if ((filter(filters->data, &info) != 0) != row.shown)
                    wrong.push_back(row.name);
            }
            return static_cast<int>(wxID_CANCEL);
        });
    wxCommandEvent open(wxEVT_MENU, wxID_OPEN);
    window->GetEventHandler()->ProcessEvent(open);
    // Without this, an empty `wrong` could just mean that no dialog had opened.
    ASSERT_TRUE(checked);
    EXPECT_EQ(wrong, std::vector<std::string>());
}

// The rule itself, without the toolkit.
TEST(DicomNames, NoExtensionOrAUidOfDigitsAndDots)
{
    // Names without a dot pass whatever their letters; a name with dots passes when the rest is
    // digits, as in a UID.
    for (const char* name : {"IM0001", "I10", "DICOMDIR", "1.2.840.113619.2.55.3", "7"})
        EXPECT_TRUE(LooksLikeDicomName(name)) << name;
    // The near misses: "1.2.3.txt" starts like a UID but ends in letters, ".5" has only digits and
    // a dot but starts with the dot, and the empty name is refused too.
    for (const char* name : {"", "a.txt", ".hidden", "1.2.3.txt", ".5", "image.nii"})
        EXPECT_FALSE(LooksLikeDicomName(name)) << name;
}

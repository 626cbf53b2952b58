// The main window's "Load..." button through the real file dialog: the data set's name and
// dimensions under "Data Set", its histogram in the plot, and failures and cancelling that
// change nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/stattext.h>

#include "FileDialogDriver.h"
#include "RendererCanvas.h"
#include "Harness.h"
#include "MainWindow.h"
#include "TransferFunctionWidget.h"

namespace
{

// Loads small generated volumes through the window's button and a driven file dialog, then checks
// the labels, the renderer's counts and the plot's bitmap. MakeDataSet computes the samples and
// WriteDataSet puts them on disk, so a test knows the right histogram without asking the program.
// The fixture's Load opens and answers the dialog; afterwards RendererHistogram is compared with
// Histogram(), and HistogramImage with the picture a second, independent plot draws from the same
// counts. Recorders for message boxes and shown windows have to exist before the load they watch.
struct DataSet
{
    std::string name;  // of the description file
    uint32_t width, height, depth;
    std::vector<uint8_t> samples;

    // A sample is its own bin index, so 256 bins cover the whole range of uint8_t and no bounds
    // check is needed. The size also matches the 256 counts asked of the renderer.
    std::vector<unsigned> Histogram() const
    {
        std::vector<unsigned> counts(256, 0);
        for (uint8_t v : samples)
            ++counts[v];
        return counts;
    }
};

// Samples spread over many values, x varying fastest.
DataSet MakeDataSet(const std::string& name, uint32_t w, uint32_t h, uint32_t d, unsigned seed)
{
    DataSet set{name, w, h, d, {}};
    // This nesting puts sample (x, y, z) at index x + w * (y + h * z). With seed 0, sample (3, 2,
    // 1) is 111 + 22 + 53 = 186; with seed 100 the sum 286 wraps to 30. Different seeds therefore
    // give different histograms.
    for (uint32_t z = 0; z < d; ++z)
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                set.samples.push_back(
                    static_cast<uint8_t>((x * 37 + y * 11 + z * 53 + seed) % 256));
    return set;
}

// The description file and the raw file beside it.
void WriteDataSet(const std::string& folder, const DataSet& set)
{
    // Cuts the last three characters, so the name has to end in ".vt": "spread.vt" gives
    // "spread.raw".
    const std::string raw = set.name.substr(0, set.name.size() - 3) + ".raw";
    // The raw file is named without a folder, so the loader has to look for it beside the
    // description. For the 12 x 10 x 6 set the size line reads "12 10 6 1".
    harness::WriteFile(folder + "/" + set.name,
                       "# made by the test\n1\n" + std::to_string(set.width) + " " +
                           std::to_string(set.height) + " " + std::to_string(set.depth) +
                           " 1\nRAW " + raw + "\n");
    // The iterator pair makes a string of exactly width * height * depth bytes; zero samples are
    // kept rather than ending the text.
    harness::WriteFile(folder + "/" + raw, std::string(set.samples.begin(), set.samples.end()));
}

// The sizes are compared first and && stops at a difference, so std::equal does not run past the
// end of b, whose length it is not told. Three bytes a pixel are compared: red, green and blue.
bool SameImage(const wxImage& a, const wxImage& b)
{
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
}

// The tests take an all-black bitmap to mean that no histogram has been drawn yet.
bool AllBlack(const wxImage& image)
{
    const unsigned char* data = image.GetData();
    return std::all_of(data, data + image.GetWidth() * image.GetHeight() * 3,
                       [](unsigned char c) { return c == 0; });
}

class DataSetLoading : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = new MainWindow("HalcosaRendering");
        window->Show(true);
        // Runs the event loop so that pending events of the new window are handled before a test
        // presses its button.
        harness::Pump(200);
        folder = harness::TempDir();
        // A plot of its own that is given the expected histogram, to compare images with.
        referenceFrame = new wxFrame(nullptr, wxID_ANY, "reference");
        // The plot is a child of referenceFrame and has its own document, so giving it counts
        // leaves the window under test alone. The frame is not shown; only the plot's bitmap is
        // read.
        reference = new TransferFunctionPlot(referenceFrame, referenceDocument);
    }

    void TearDown() override
    {
        // Destroying the frame takes its child plot along, so `reference` needs no call of its
        // own. Top-level windows are only marked for deletion here.
        referenceFrame->Destroy();
        window->Destroy();
        // Pump deletes the window, and the canvas with it, now: the canvas's destructor makes
        // its own context current, which must not happen after the next test's canvas has
        // made its context current.
        harness::Pump(50);
    }

    TransferFunctionPlot* Plot() const { return window->GetTransferFunctionWidget()->GetPlot(); }

    // Reads the plot's bitmap instead of the screen, so a window lying over the plot cannot change
    // the result.
    wxImage HistogramImage() const { return Plot()->GetHistogramBitmap().ConvertToImage(); }

    // Each call replaces the reference plot's histogram, but the returned image is a converted
    // copy and stays valid after the next call.
    wxImage ExpectedHistogramImage(const std::vector<unsigned>& counts)
    {
        reference->SetHistogram(counts.data());
        return reference->GetHistogramBitmap().ConvertToImage();
    }

    std::vector<unsigned> RendererHistogram() const
    {
        std::vector<unsigned> counts(256, 0);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns one.
        EXPECT_EQ(window->GetRenderer()->Renderer().Parts().volume.GetHistogram(counts.data(), 256),
                  0);
        return counts;
    }

    // The press is handed over as a function, so that the driver decides when the dialog opens and
    // can answer it. The result tells what the dialog was opened with and how it closed.
    harness::FileDialogResult Load(const harness::FileDialogAnswer& answer)
    {
        return harness::DriveFileDialog(answer,
                                        [this] { harness::PressButton(window, ID_LOAD_DATA_SET); });
    }

    harness::FileDialogResult Load(const std::string& path)
    {
        return Load(harness::FileDialogAnswer{"Load Data Set", path});
    }

    void ExpectLabels(const char* name, const char* size)
    {
        EXPECT_EQ(window->GetFiles()->GetDataSetNameText()->GetLabel().ToStdString(), name);
        EXPECT_EQ(window->GetFiles()->GetDataSetSizeText()->GetLabel().ToStdString(), size);
    }

    MainWindow* window = nullptr;
    wxFrame* referenceFrame = nullptr;
    TransferDocument referenceDocument;
    TransferFunctionPlot* reference = nullptr;
    std::string folder;
};

TEST_F(DataSetLoading, LoadShowsNameAndSizeAndPassesTheHistogramToThePlot)
{
    // Each set has three different extents, so swapped dimensions would show in the size label.
    // The sets hold 720 and 105 samples.
    const DataSet first = MakeDataSet("spread.vt", 12, 10, 6, 0);
    const DataSet second = MakeDataSet("second.vt", 5, 7, 3, 100);
    WriteDataSet(folder, first);
    WriteDataSet(folder, second);
    ExpectLabels("(none)", "0x0x0");
    // Black before the load is what gives the later check for a bitmap that is not black its
    // meaning.
    ASSERT_TRUE(AllBlack(HistogramImage()));

    harness::ModalRecorder boxes(harness::LetFileDialogsShow());
    harness::ShownWindowRecorder shown;
    const harness::FileDialogResult result = Load(folder + "/spread.vt");
    ASSERT_TRUE(result.driven) << result.log;
    EXPECT_EQ(result.message, "Load Data Set");
    EXPECT_EQ(result.directory, "./DataSets");
    EXPECT_EQ(result.wildcard, DATA_SET_WILDCARD);
    // Spelled out besides the constant, so that a change to the constant cannot drop the .vt entry
    // unnoticed. The bars at both ends match a whole entry with others before and after it.
    EXPECT_NE(result.wildcard.Find("|Volume Texture File (*.vt)|*.vt|"), wxNOT_FOUND);
    EXPECT_TRUE(result.style & wxFD_OPEN);
    EXPECT_TRUE(result.style & wxFD_FILE_MUST_EXIST);
    EXPECT_EQ(result.returnCode, wxID_OK) << result.log;
    EXPECT_EQ(result.path, folder + "/spread.vt") << result.log;

    EXPECT_TRUE(boxes.ErrorMessages().empty());
    EXPECT_EQ(shown.CountContaining("Loading spread.vt..."), 1);
    ExpectLabels("spread.vt", "12x10x6");
    EXPECT_EQ(RendererHistogram(), first.Histogram());
    EXPECT_TRUE(SameImage(HistogramImage(), ExpectedHistogramImage(first.Histogram())));
    // Two blank bitmaps would also be equal, so the match above needs this check.
    EXPECT_FALSE(AllBlack(HistogramImage()));
    EXPECT_TRUE(window->IsEnabled());

    // The longer labels are centred again under "Data Set" (in the settings column).
    wxWindow* heading = nullptr;
    for (wxWindow* child : window->GetSettingsColumn()->GetChildren())
        if (child->GetLabel() == "Data Set")
            heading = child;
    ASSERT_NE(heading, nullptr);
    const int headingCentre = heading->GetRect().x + heading->GetRect().width / 2;
    for (wxWindow* label : {static_cast<wxWindow*>(window->GetFiles()->GetDataSetNameText()),
                            static_cast<wxWindow*>(window->GetFiles()->GetDataSetSizeText())})
    {
        // A label wider than its text could have a centred rectangle while the text sits
        // elsewhere, so its size may not exceed the best size.
        EXPECT_GE(label->GetBestSize().x, label->GetSize().x) << label->GetLabel();
        // Halving a width drops the remainder: 101 gives 50, as 100 does. Hence the tolerance of
        // one pixel.
        EXPECT_NEAR(label->GetRect().x + label->GetRect().width / 2, headingCentre, 1)
            << label->GetLabel();
    }

    // The labels and the histogram follow the last data set loaded.
    const harness::FileDialogResult again = Load(folder + "/second.vt");
    EXPECT_EQ(again.path, folder + "/second.vt") << again.log;
    ExpectLabels("second.vt", "5x7x3");
    EXPECT_EQ(RendererHistogram(), second.Histogram());
    EXPECT_TRUE(SameImage(HistogramImage(), ExpectedHistogramImage(second.Histogram())));
    EXPECT_TRUE(boxes.ErrorMessages().empty());
}

TEST_F(DataSetLoading, FailedLoadShowsExactlyOneBoxAndKeepsLabelsAndHistogram)
{
    harness::WriteFile(folder + "/bad_version.vt", "# a comment\n2\n4 4 4 1\nRAW absent.raw\n");
    harness::WriteFile(folder + "/lower_type.vt", "1\n4 4 4 1\nraw lower_type.raw\n");
    // Complete data of 4 x 4 x 4 = 64 bytes, which leaves the lower-case type word as the reason
    // for the refusal.
    harness::WriteFile(folder + "/lower_type.raw", std::string(64, '\x40'));
    harness::WriteFile(folder + "/no_raw.vt", "1\n4 4 4 1\nRAW absent.raw\n");
    harness::WriteFile(folder + "/empty_first.vt", "\n1\n4 4 4 1\nRAW absent.raw\n");
    const struct
    {
        const char* file;
        std::string message;
    } failures[] = {
        {"bad_version.vt",
         "The Volume Texture Description file version '2' is not supported: bad_version.vt"},
        {"lower_type.vt", "Unsuported image type 'raw': lower_type.vt"},
        // The folder comes from the path chosen in the dialog.
        {"no_raw.vt", "The Volume Texture could not be opened: " + folder + "/absent.raw"},
        {"empty_first.vt", "Version number could not be read: empty_first.vt"},
    };

    // Both start at the value the checks reject, so a handler that never ran would fail the test.
    bool enabledDuringBox = true;
    int busyBeforeBox = 0;
    harness::ShownWindowRecorder shown;
    harness::ModalRecorder boxes(
        [&](wxDialog* dialog)
        {
            // File dialogs are passed on with wxID_NONE so the driver can answer the real one;
            // other dialogs are noted and answered with OK. The casts give the returns one type,
            // which the lambda's deduced return type needs.
            if (dynamic_cast<wxFileDialog*>(dialog))
                return static_cast<int>(wxID_NONE);
            enabledDuringBox = window->IsEnabled();
            // Counts the windows shown up to this moment, which proves that the busy message came
            // before the error box.
            busyBeforeBox = static_cast<int>(shown.Texts().size());
            return static_cast<int>(wxID_OK);
        });

    // Before any data set: "(none)", "0x0x0" and an empty histogram stay.
    const harness::FileDialogResult first = Load(folder + "/bad_version.vt");
    ASSERT_TRUE(first.driven) << first.log;
    EXPECT_EQ(first.path, folder + "/bad_version.vt") << first.log;
    EXPECT_EQ(boxes.ErrorMessages(), std::vector<std::string>{failures[0].message});
    ExpectLabels("(none)", "0x0x0");
    EXPECT_TRUE(AllBlack(HistogramImage()));
    EXPECT_FALSE(enabledDuringBox);
    EXPECT_EQ(shown.CountContaining("Loading bad_version.vt..."), 1);
    EXPECT_GE(busyBeforeBox, 1);

    // After one: its labels and histogram stay.
    const DataSet good = MakeDataSet("good.vt", 9, 9, 5, 7);
    WriteDataSet(folder, good);
    Load(folder + "/good.vt");
    // Still the one message from the first failure: the good load added none.
    ASSERT_EQ(boxes.ErrorMessages().size(), 1u);
    ExpectLabels("good.vt", "9x9x5");
    const wxImage histogram = HistogramImage();
    // Makes sure the picture kept for the comparisons below really is that of good.vt.
    ASSERT_TRUE(SameImage(histogram, ExpectedHistogramImage(good.Histogram())));

    for (const auto& f : failures)
    {
        SCOPED_TRACE(f.file);
        // The recorder gathers messages over the whole test, so each row is judged by the
        // increase. The fatal check on it also guards the back() that follows.
        const size_t before = boxes.ErrorMessages().size();
        const std::string path = folder + "/" + f.file;
        const harness::FileDialogResult result = Load(path);
        EXPECT_EQ(result.path, path) << result.log;
        ASSERT_EQ(boxes.ErrorMessages().size(), before + 1);
        EXPECT_EQ(boxes.ErrorMessages().back(), f.message);
        ExpectLabels("good.vt", "9x9x5");
        EXPECT_EQ(RendererHistogram(), good.Histogram());
        EXPECT_TRUE(SameImage(HistogramImage(), histogram));
        EXPECT_FALSE(enabledDuringBox);
        EXPECT_TRUE(window->IsEnabled());
    }
}

TEST_F(DataSetLoading, CancelChangesNothingAndShowsNoBusyMessage)
{
    const DataSet set = MakeDataSet("kept.vt", 6, 6, 6, 3);
    WriteDataSet(folder, set);
    harness::ModalRecorder boxes(harness::LetFileDialogsShow());
    Load(folder + "/kept.vt");
    ExpectLabels("kept.vt", "6x6x6");
    const wxImage histogram = HistogramImage();

    // Created after the first load, whose own "Loading kept.vt..." would otherwise be counted.
    harness::ShownWindowRecorder shown;
    harness::FileDialogAnswer answer;
    answer.title = "Load Data Set";
    answer.cancel = true;
    const harness::FileDialogResult result = Load(answer);
    ASSERT_TRUE(result.driven) << result.log;
    EXPECT_EQ(result.returnCode, wxID_CANCEL) << result.log;
    // The bare prefix matches a busy message for whatever file name.
    EXPECT_EQ(shown.CountContaining("Loading "), 0);
    EXPECT_TRUE(boxes.ErrorMessages().empty());
    ExpectLabels("kept.vt", "6x6x6");
    EXPECT_EQ(RendererHistogram(), set.Histogram());
    EXPECT_TRUE(SameImage(HistogramImage(), histogram));
}

TEST_F(DataSetLoading, DialogOpensInDataSetsBelowTheWorkingDirectory)
{
    ASSERT_EQ(mkdir((folder + "/DataSets").c_str(), 0755), 0);
    const DataSet set = MakeDataSet("inside.vt", 4, 4, 4, 9);
    WriteDataSet(folder + "/DataSets", set);
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The dialog's start folder "./DataSets" is relative, so the working directory decides which
    // folder it opens in.
    ASSERT_EQ(chdir(folder.c_str()), 0);

    // Only the file name is typed: the dialog resolves it in the folder it opened in.
    harness::ModalRecorder boxes(harness::LetFileDialogsShow());
    const harness::FileDialogResult result = Load("inside.vt");
    // The working directory belongs to the whole process. It is put back before the fatal check
    // below, which could leave the test early and strand later tests in the temporary folder.
    EXPECT_EQ(chdir(previous), 0);
    ASSERT_TRUE(result.driven) << result.log;
    EXPECT_EQ(result.path, folder + "/DataSets/inside.vt") << result.log;
    EXPECT_EQ(boxes.ErrorMessages(), std::vector<std::string>());
    ExpectLabels("inside.vt", "4x4x4");
}

}  // namespace

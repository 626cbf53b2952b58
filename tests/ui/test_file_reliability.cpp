// Files a user may pick by mistake or make by hand, through the real windows: named pipes,
// devices, byte-order marks and NUL bytes on load, raw files shorter than their data set with
// their note, saves that fail without harming the old file, and ".plot" added to a bare name.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <wx/dir.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "CoreTestUtil.h"
#include "FileDialogDriver.h"
#include "RendererCanvas.h"
#include "Harness.h"
#include "MainWindow.h"
#include "TransferFunctionWidget.h"
#include "TransferPlotChangeListner.h"
#include "Watchdog.h"

namespace
{

using Channel = std::vector<PlotPoint>;

// Goes in front of otherwise normal text in bom.vt and bom.plot, so those loads show that the
// three bytes are skipped and not read as part of the first line.
const std::string BOM = "\xEF\xBB\xBF";

// Samples x fastest, spread over many values.
std::string Samples(size_t count, unsigned seed)
{
    std::string samples;
    // 37 is odd, so the values repeat only after 256 samples: seed 1 gives 1, 38, 75 and so on,
    // and a set of 192 samples holds no value twice. The seed makes the files of one test differ.
    for (size_t i = 0; i < count; ++i)
        samples += static_cast<char>((i * 37 + seed) % 256);
    return samples;
}

// The histogram the renderer should report for a raw file, where size is the sample count the
// description declares. Positions past the end of samples count as value 0: 50 bytes declared as
// 120 add 70 to counts[0].
std::vector<unsigned> HistogramOf(const std::string& samples, size_t size)
{
    std::vector<unsigned> counts(256, 0);
    for (size_t i = 0; i < size; ++i)
        ++counts[i < samples.size() ? static_cast<uint8_t>(samples[i]) : 0];
    return counts;
}

// For "8 6 4" and "good.raw" this gives the lines "1", "8 6 4 1" and "RAW good.raw". The raw name
// carries no folder, so it is looked up beside the description.
std::string Description(const char* size, const std::string& raw)
{
    return std::string("1\n") + size + " 1\nRAW " + raw + "\n";
}

// A plot whose text is larger than `bytes`: many points on the red channel.
std::string LargePlot(size_t bytes)
{
    // A red line takes at least 11 bytes (one digit, a space, eight characters, a newline), so
    // bytes / 10 + 2 lines always exceed the size asked for. 16384 gives 1640 points and at least
    // 18040 bytes. The 2 also keeps points - 1 above zero in the division below.
    const int points = static_cast<int>(bytes / 10) + 2;
    std::string text = "r " + std::to_string(points) + "\n";
    for (int i = 0; i < points; ++i)
        text += std::to_string(i * 255 / (points - 1)) + " 0.123456\n";
    return text + "g 2\n0 0\n255 1\nb 2\n0 0\n255 1\na 2\n0 0\n255 1\n";
}

// A non-default plot, so that "unchanged" tells; saved, it gives the same text.
const char* const CUSTOM_PLOT = "r 3\n0 0.25\n128 0.5\n255 0.75\n"
                                "g 2\n0 1\n255 0\n"
                                "b 2\n0 0.5\n255 0.5\n"
                                "a 4\n0 0\n64 0\n64 0.5\n255 1\n";

// Mounts a file system on dir that is full after 8 KiB, so that a save really runs out of space.
// Returns false without root or when the mount is refused, as can happen to root in a container.
// After true the caller has to unmount it.
bool Mounted8KiBTmpfs(const std::string& dir)
{
    return geteuid() == 0 && mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=8k") == 0;
}

// Each test gets a new main window and its own folder. Load goes through button and dialog, while
// Labels and RendererHistogram read back what the window says and what the renderer holds, so a
// test can tell a changed data set from a kept one.
class DataSetFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = new MainWindow("HalcosaRendering");
        window->Show(true);
        harness::Pump(200);
        folder = harness::TempDir();
    }

    void TearDown() override
    {
        // The toolkit deletes a top-level window later, from its event handling, so events are
        // pumped before the next test makes its own window.
        window->Destroy();
        harness::Pump(50);
    }

    // Loads through the "Load..." button and its real dialog; returns the new error boxes.
    std::vector<std::string> Load(const std::string& name)
    {
        // The file dialog has to appear for the driver to fill it in; other boxes are recorded. A
        // new recorder for each call keeps the errors of earlier loads out of the result.
        harness::ModalRecorder boxes(harness::LetFileDialogsShow());
        const harness::FileDialogResult result =
            harness::DriveFileDialog({"Load Data Set", folder + "/" + name},
                                     [this] { harness::PressButton(window, ID_LOAD_DATA_SET); });
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(result.driven) << result.log;
        EXPECT_EQ(result.path, folder + "/" + name) << result.log;
        return boxes.ErrorMessages();
    }

    std::vector<unsigned> RendererHistogram() const
    {
        // Reads the volume the renderer holds, not the file, so it also shows a refused load that
        // had already replaced samples. A histogram does not tell the order of the samples.
        std::vector<unsigned> counts(256, 0);
        window->GetRenderer()->Renderer().Parts().volume.GetHistogram(counts.data(), 256);
        return counts;
    }

    // Name, size and note under "Data Set".
    std::vector<std::string> Labels() const
    {
        return {window->GetFiles()->GetDataSetNameText()->GetLabel().ToStdString(),
                window->GetFiles()->GetDataSetSizeText()->GetLabel().ToStdString(),
                window->GetFiles()->GetDataSetNoteText()->GetLabel().ToStdString()};
    }

    MainWindow* window = nullptr;
    std::string folder;
};

// A good data set is loaded first, then each bad file is tried on top of it. Every row must give
// exactly its one message and leave labels, samples and an enabled window behind.
TEST_F(DataSetFiles, RefusedFilesShowOneBoxEachAndChangeNothing)
{
    const std::string good = Samples(8 * 6 * 4, 1);
    harness::WriteFile(folder + "/good.vt", Description("8 6 4", "good.raw"));
    harness::WriteFile(folder + "/good.raw", good);
    // The description itself is valid here and only the raw file it names is a pipe; pipe.vt below
    // covers a pipe in place of the description.
    harness::WriteFile(folder + "/fifo_raw.vt", Description("64 64 48", "fifo.raw"));
    // Nothing ever writes to these pipes, so a loader that simply opened one for reading would
    // wait without end.
    ASSERT_EQ(mkfifo((folder + "/fifo.raw").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo((folder + "/pipe.vt").c_str(), 0644), 0);
    // /dev/zero never reaches an end of file. Going through a link also checks that the type
    // reported is that of the target, not of the link.
    ASSERT_EQ(symlink("/dev/zero", (folder + "/zero.vt").c_str()), 0);
    // The NUL is added as a std::string of length 1, because a NUL inside a literal would cut the
    // text there. Read as a C string the name would be "good.raw", which exists, so a loader that
    // stopped at the NUL would load it without complaint.
    harness::WriteFile(folder + "/nul.vt",
                       "1\n8 6 4 1\nRAW good.raw" + std::string(1, '\0') + "junk\n");
    const struct
    {
        const char* file;
        std::string message;
    } rows[] = {
        {"fifo_raw.vt",
         "The Volume Texture is not a regular file (it is a named pipe): " + folder + "/fifo.raw"},
        {"pipe.vt",
         "The Volume Texture Description file is not a regular file (it is a named pipe): "
         "pipe.vt"},
        {"zero.vt", "The Volume Texture Description file is not a regular file (it is a "
                    "character device): zero.vt"},
        {"nul.vt", "The data file name contains a NUL character: nul.vt"},
    };

    // ASSERT, since the comparisons in the loop mean nothing unless this data set is really the
    // one shown.
    ASSERT_EQ(Load("good.vt"), std::vector<std::string>());
    const std::vector<std::string> labels = {"good.vt", "8x6x4", ""};
    ASSERT_EQ(Labels(), labels);
    ASSERT_EQ(RendererHistogram(), HistogramOf(good, good.size()));
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.file);
        // The dialog itself may take a while; a load that waits on a pipe takes for ever.
        const testutil::Watchdog watchdog(row.file, 60);
        EXPECT_EQ(Load(row.file), std::vector<std::string>{row.message});
        EXPECT_EQ(Labels(), labels);
        EXPECT_EQ(RendererHistogram(), HistogramOf(good, good.size()));
        // A modal dialog disables the windows behind it; after a refused load the main window must
        // take input again.
        EXPECT_TRUE(window->IsEnabled());
    }
}

TEST_F(DataSetFiles, ByteOrderMarkLoadsAndAShortRawFileLoadsWithZerosAndANote)
{
    const std::string bom = Samples(5 * 4 * 3, 2);
    harness::WriteFile(folder + "/bom.vt", BOM + Description("5 4 3", "bom.raw"));
    harness::WriteFile(folder + "/bom.raw", bom);
    const std::string shortRaw = Samples(50, 3);
    harness::WriteFile(folder + "/short.vt",
                       "# 50 of 120 bytes\n" + Description("6 5 4", "short.raw"));
    harness::WriteFile(folder + "/short.raw", shortRaw);
    ASSERT_EQ(mkfifo((folder + "/pipe.vt").c_str(), 0644), 0);

    EXPECT_EQ(Load("bom.vt"), std::vector<std::string>());
    EXPECT_EQ(Labels(), (std::vector<std::string>{"bom.vt", "5x4x3", ""}));
    EXPECT_EQ(RendererHistogram(), HistogramOf(bom, bom.size()));
    // Taken while the note is still empty, so that the comparison further down shows whether the
    // two-line note pushed anything aside.
    const wxRect view = window->GetRenderer()->GetRect();
    const wxRect panel = window->GetTransferFunctionWidget()->GetRect();

    // No box: the note under the size tells, and the missing samples count as 0.
    EXPECT_EQ(Load("short.vt"), std::vector<std::string>());
    const std::vector<std::string> shortLabels = {
        "short.vt", "6x5x4", "raw file has 50 of 120 bytes;\nthe rest reads as 0"};
    EXPECT_EQ(Labels(), shortLabels);
    // The expected histogram is the 50 samples plus 70 zeros.
    EXPECT_EQ(RendererHistogram(), HistogramOf(shortRaw, 120));
    // Under the size, whole and inside the settings box; the view and the transfer-function
    // panel beside it keep their place and size (the frame does not grow).
    const wxRect note = window->GetFiles()->GetDataSetNoteText()->GetRect();
    EXPECT_TRUE(window->GetFiles()->GetDataSetNoteText()->IsShownOnScreen());
    // At least the best width means that no line of the note is cut off.
    EXPECT_GE(note.width, window->GetFiles()->GetDataSetNoteText()->GetBestSize().x);
    EXPECT_GT(note.y, window->GetFiles()->GetDataSetSizeText()->GetRect().y);
    // Stays an empty rectangle if no child has this label, and then the Contains check below
    // fails.
    wxRect box;
    for (wxWindow* child : window->GetSettingsColumn()->GetChildren())
        if (child->GetLabel() == "Runtime Settings")
            box = child->GetRect();
    EXPECT_TRUE(box.Contains(note));
    EXPECT_EQ(window->GetRenderer()->GetRect(), view);
    EXPECT_EQ(window->GetTransferFunctionWidget()->GetRect(), panel);

    // A failed load keeps it; the next good load clears it.
    {
        // The block ends the watchdog right after the pipe, so its time does not run on into the
        // good load that follows.
        const testutil::Watchdog watchdog("loading a named pipe as description", 60);
        EXPECT_EQ(Load("pipe.vt").size(), 1u);
    }
    EXPECT_EQ(Labels(), shortLabels);
    EXPECT_EQ(Load("bom.vt"), std::vector<std::string>());
    EXPECT_EQ(Labels(), (std::vector<std::string>{"bom.vt", "5x4x3", ""}));
}

// A plot in a frame of its own, started from a non-default plot so that "unchanged" tells.
class PlotFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "plot files", wxDefaultPosition, wxSize(600, 220));
        plot = new TransferFunctionPlot(frame, document);
        frame->Show(true);
        harness::Pump(100);
        dir = harness::TempDir();
        harness::WriteFile(dir + "/custom.plot", CUSTOM_PLOT);
        // Catches an error box from the setup load, which would otherwise wait for an answer.
        harness::ModalRecorder boxes;
        LoadTransferFunction(plot->GetDocument(), (dir + "/custom.plot").c_str());
        EXPECT_TRUE(boxes.ErrorMessages().empty());
        // Connected after the custom plot is loaded and then reset to 0, so the tests count only
        // the notifications of their own loads.
        link.SetListener(&listener);
        listener.calls = 0;  // setting the listener notifies it once
    }

    void TearDown() override
    {
        frame->Destroy();
        harness::Pump(20);
    }

    // Returns copies in the order red, green, blue, alpha, so a result kept from before a load
    // does not change with the document.
    std::vector<Channel> Channels() const
    {
        return {plot->GetDocument().GetChannels().red, plot->GetDocument().GetChannels().green, plot->GetDocument().GetChannels().blue,
                plot->GetDocument().GetChannels().alpha};
    }

    wxFrame* frame = nullptr;
    TransferDocument document;
    // Has to be declared after document: members are built in the order of declaration, and the
    // link is made from it.
    TransferListenerLink link{document};
    TransferFunctionPlot* plot = nullptr;
    harness::CountingListener listener;
    std::string dir;
};

TEST_F(PlotFiles, PipesAndDevicesAreRefusedAtOnceAndAByteOrderMarkIsSkipped)
{
    ASSERT_EQ(mkfifo((dir + "/fifo.plot").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir + "/zero.plot").c_str()), 0);
    const struct
    {
        std::string path;
        std::string message;
    } rows[] = {
        {dir + "/fifo.plot",
         "The file '" + dir + "/fifo.plot' is not a regular file (it is a named pipe)."},
        {dir + "/zero.plot",
         "The file '" + dir + "/zero.plot' is not a regular file (it is a character device)."},
    };
    const std::vector<Channel> before = Channels();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.path);
        // Loads here are direct calls without a dialog, so the default limit is used instead of
        // the 60 seconds of the data set tests.
        const testutil::Watchdog watchdog("loading a special file as plot");
        harness::ModalRecorder boxes;
        LoadTransferFunction(plot->GetDocument(), row.path.c_str());
        EXPECT_EQ(boxes.ErrorMessages(), std::vector<std::string>{row.message});
        EXPECT_EQ(Channels(), before);
        // A refused file must not notify even once; the count of 1 at the end of the test relies
        // on this too.
        EXPECT_EQ(listener.calls, 0);
    }

    harness::WriteFile(dir + "/bom.plot", BOM + testutil::DEFAULT_PLOT_FILE);
    harness::ModalRecorder boxes;
    LoadTransferFunction(plot->GetDocument(), (dir + "/bom.plot").c_str());
    EXPECT_TRUE(boxes.ErrorMessages().empty());
    // The default ramps differ from the custom plot in every channel, so this cannot pass by
    // leaving the old plot in place.
    EXPECT_EQ(Channels(), std::vector<Channel>(4, testutil::Ramp()));
    // One notification for the whole plot, although four channels changed.
    EXPECT_EQ(listener.calls, 1);
}

TEST_F(PlotFiles, FailedSavesNameTheCauseAndLeaveWhatWasThere)
{
    ASSERT_EQ(mkfifo((dir + "/fifo.plot").c_str(), 0644), 0);
    // Kept to show below that the failed save left the content alone; /proc does not let a program
    // create files of its own in it.
    const std::string proc = harness::ReadFile("/proc/version");
    const struct
    {
        std::string path;
        std::string message;
    } rows[] = {
        {"/proc/version", "Could not create or open the file '/proc/version'"},
        {dir + "/fifo.plot", "Could not save the file '" + dir +
                                 "/fifo.plot': it is not a regular file (it is a named pipe)"},
        {dir, "Could not save the file '" + dir + "': it is not a regular file (it is a folder)"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.path);
        const testutil::Watchdog watchdog("saving a plot over a special file");
        harness::ModalRecorder boxes;
        SaveTransferFunction(plot->GetDocument(), row.path.c_str());
        EXPECT_EQ(boxes.ErrorMessages(), std::vector<std::string>{row.message});
        // Counts boxes of every kind, so a question or notice in addition to the error would fail
        // here.
        EXPECT_EQ(boxes.Records().size(), 1u);
    }
    EXPECT_EQ(harness::ReadFile("/proc/version"), proc);
    struct stat status;
    ASSERT_EQ(stat((dir + "/fifo.plot").c_str(), &status), 0);
    // Still a pipe: the save did not put a regular file in its place.
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST_F(PlotFiles, SaveOnAFullFileSystemKeepsTheGoodFile)
{
    const std::string full = harness::TempDir();
    if (!Mounted8KiBTmpfs(full))
        GTEST_SKIP() << "mounting an 8 KiB tmpfs needs root (or the mount was refused: "
                     << std::strerror(errno) << ")";
    // Unmounts in a destructor because a failing ASSERT leaves the test early, and the mount would
    // then outlive it.
    struct Unmount
    {
        std::string dir;
        ~Unmount() { umount(dir.c_str()); }
    } unmount{full};

    const std::string path = full + "/good.plot";
    // One recorder spans the whole test, so the list with a single message below also says that
    // the first save and the load raised no error.
    harness::ModalRecorder boxes;
    SaveTransferFunction(plot->GetDocument(), path.c_str());
    ASSERT_TRUE(boxes.ErrorMessages().empty());
    ASSERT_EQ(harness::ReadFile(path), CUSTOM_PLOT);

    // Written to dir, which is not on the small file system. At 16 KiB or more the plot is at
    // least twice what that file system holds.
    harness::WriteFile(dir + "/large.plot", LargePlot(16 * 1024));
    LoadTransferFunction(plot->GetDocument(), (dir + "/large.plot").c_str());
    ASSERT_TRUE(boxes.ErrorMessages().empty());
    // Makes sure that the document really holds the large plot (1640 red points); otherwise the
    // next save would be small enough to succeed.
    ASSERT_GT(plot->GetDocument().GetChannels().red.size(), 1000u);
    SaveTransferFunction(plot->GetDocument(), path.c_str());
    EXPECT_EQ(boxes.ErrorMessages(), std::vector<std::string>{"Could not save the file '" + path +
                                                              "': No space left on device"});
    // The old text must be whole, neither emptied nor partly overwritten by the save that ran out
    // of space.
    EXPECT_EQ(harness::ReadFile(path), CUSTOM_PLOT);
    EXPECT_TRUE(wxDir(full).IsOpened());
    wxString leftover;
    EXPECT_TRUE(wxDir(full).GetFirst(&leftover, "", wxDIR_FILES | wxDIR_HIDDEN));
    EXPECT_EQ(leftover, "good.plot");
    // The listing above returns just one entry, in no fixed order, so temporary files are searched
    // for separately, hidden ones included.
    EXPECT_FALSE(wxDir(full).GetFirst(&leftover, "*.tmp", wxDIR_FILES | wxDIR_HIDDEN));
}

// The transfer-function panel in a frame of its own, saved through its button and the real file
// dialog. The tests look at the files that appear in folder and at the questions asked on the way.
class PanelSave : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, "Panel save test");
        panel = new TransferFunctionWidget(frame);
        wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel);
        frame->SetSizerAndFit(sizer);
        frame->Show(true);
        harness::Pump(200);
        folder = harness::TempDir();
    }

    void TearDown() override
    {
        frame->Destroy();
        harness::Pump(50);
    }

    // Saves through the Save button and its real dialog, typing `typed`.
    harness::FileDialogResult Save(const std::string& typed)
    {
        return harness::DriveFileDialog({"Save Plot", folder + "/" + typed},
                                        [this] { harness::PressButton(panel, ID_SAVE_PLOT); });
    }

    // The questions asked besides the file dialog.
    static std::vector<std::string> Questions(const harness::ModalRecorder& boxes)
    {
        std::vector<std::string> questions;
        // The panel's own question has the same title as the file dialog, so the class name is
        // needed to tell them apart.
        for (const harness::ModalRecorder::Record& record : boxes.Records())
            if (record.title == "Save Plot" && record.className != "wxFileDialog")
                questions.push_back(record.message.ToStdString());
        return questions;
    }

    wxFrame* frame = nullptr;
    TransferFunctionWidget* panel = nullptr;
    std::string folder;
};

TEST_F(PanelSave, BareNameGetsThePlotExtensionAndAnExistingFileIsAskedAbout)
{
    // A new panel holds the default plot, so a save without any load writes this text.
    const std::string ramp = testutil::DEFAULT_PLOT_FILE;
    {
        harness::ModalRecorder boxes(harness::LetFileDialogsShow());
        harness::ShownWindowRecorder shown;
        const harness::FileDialogResult result = Save("head");
        ASSERT_TRUE(result.driven) << result.log;
        // The dialog hands back the bare name; ".plot" is added afterwards by the panel, as the
        // file checks below show.
        EXPECT_EQ(result.path, folder + "/head") << result.log;
        EXPECT_EQ(harness::ReadFile(folder + "/head.plot"), ramp);
        EXPECT_FALSE(wxFileExists(folder + "/head"));
        EXPECT_EQ(shown.CountContaining("Saving head.plot..."), 1);
        EXPECT_TRUE(boxes.ErrorMessages().empty());
        EXPECT_TRUE(Questions(boxes).empty());

        // An extension of its own stays.
        Save("head.txt");
        EXPECT_EQ(harness::ReadFile(folder + "/head.txt"), ramp);
        EXPECT_FALSE(wxFileExists(folder + "/head.txt.plot"));
    }

    // "head" again: the dialog had nothing to ask about, the panel asks about "head.plot".
    harness::WriteFile(folder + "/other.plot", CUSTOM_PLOT);
    // The panel now holds something other than what head.plot contains, so the content afterwards
    // tells whether the file was replaced.
    LoadTransferFunction(panel->GetPlot()->GetDocument(), (folder + "/other.plot").c_str());
    const std::string question = "The file '" + folder + "/head.plot' exists. Replace it?";
    const struct
    {
        const char* name;
        int answer;
        std::string content;
    } rows[] = {{"No keeps the file", wxID_NO, ramp}, {"Yes replaces it", wxID_YES, CUSTOM_PLOT}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The file dialog is still shown and driven, while other boxes get the row's answer.
        harness::ModalRecorder boxes(harness::LetFileDialogsShow(row.answer));
        // Only the panel asks (the dialog's own overwrite check saw "head", which does not
        // exist); the driver's sign of a dialog confirmation, a new untitled window, is not
        // asked for here: under load the location entry's completion list can look like one.
        Save("head");
        EXPECT_EQ(Questions(boxes), std::vector<std::string>{question});
        EXPECT_EQ(harness::ReadFile(folder + "/head.plot"), row.content);
        EXPECT_TRUE(boxes.ErrorMessages().empty());
        EXPECT_FALSE(wxFileExists(folder + "/head"));
    }
}

}  // namespace

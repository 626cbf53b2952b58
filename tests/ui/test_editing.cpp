// Editing the transfer function in the program: undo and redo of every kind of change made with
// real mouse and keys (Ctrl+Z and Ctrl+Y while the view holds the keyboard), the built-in
// presets on the CT sample, the histogram's log scale and a "Data Value" readout inside the plot.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "DataPresets.h"
#include "FileDialogDriver.h"
#include "RendererCanvas.h"
#include "Harness.h"
#include "MainWindow.h"
#include "MainWindowFixture.h"
#include "PlotFile.h"
#include "Resources.h"
#include "Screen.h"
#include "TransferFunctionWidget.h"

namespace
{

using harness::ClickAt;
using harness::GrabScreen;
using harness::PumpUntil;
using harness::RunFrames;
using harness::ScreenCentre;

std::string Describe(const TransferChannels& channels)
{
    std::string text;
    const char* names[] = {"r", "g", "b", "a"};
    const std::vector<PlotPoint>* all[] = {&channels.red, &channels.green, &channels.blue,
                                           &channels.alpha};
    for (int c = 0; c < 4; ++c)
    {
        text += names[c];
        for (const PlotPoint& p : *all[c])
            text += " (" + std::to_string(p.dataValue) + ", " + std::to_string(p.value) + ")";
        text += "; ";
    }
    return text;
}

::testing::AssertionResult Same(const TransferChannels& actual, const TransferChannels& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << Describe(actual) << "\nexpected " << Describe(expected);
}

// Pixels of the histogram's bar colour in the plot's column x, over the bars' 126 rows.
int BarPixels(const wxImage& plot, int x)
{
    int count = 0;
    for (int y = 21; y < 21 + TransferFunctionPlot::HISTOGRAM_HEIGHT; ++y)
        count += plot.GetRed(x, y) == 25 && plot.GetGreen(x, y) == 25 && plot.GetBlue(x, y) == 25;
    return count;
}

// The window column of the left one of the two columns of data value d's bar.
int BarColumn(int dataValue)
{
    return 22 + 2 * (dataValue - 1);
}

// Columns of the readout band (rows 0..15) that hold light ink, from x0 on.
struct Ink
{
    int right = -1;
    int pixels = 0;
};

Ink ReadoutInk(const wxImage& image, int x0)
{
    Ink ink;
    for (int y = 0; y < 16; ++y)
        for (int x = x0; x < image.GetWidth(); ++x)
            if (image.GetRed(x, y) > 128 && image.GetGreen(x, y) > 128)
            {
                ink.right = std::max(ink.right, x);
                ++ink.pixels;
            }
    return ink;
}

class Editing : public harness::MainWindowFixture
{
protected:
    void SetUp() override
    {
        harness::MainWindowFixture::SetUp();
        panel = window->GetTransferFunctionWidget();
        plot = panel->GetPlot();
    }

    // A real click at a window position of the plot; returns once the plot has seen the release.
    void ClickPlot(int x, int y)
    {
        ClickAt(plot->GetScreenPosition() + wxPoint(x, y));
        harness::Pump(50);
    }

    // A real drag from one window position of the plot to another in eight steps.
    void DragPlot(const wxPoint& from, const wxPoint& to)
    {
        const wxPoint origin = plot->GetScreenPosition();
        harness::xinput::MoveTo(origin.x + from.x, origin.y + from.y);
        harness::Pump(50);
        harness::xinput::Press();
        harness::Pump(50);
        for (int step = 1; step <= 8; ++step)
        {
            harness::xinput::MoveTo(origin.x + from.x + (to.x - from.x) * step / 8,
                                    origin.y + from.y + (to.y - from.y) * step / 8);
            harness::Pump(20);
        }
        harness::xinput::Release();
        PumpUntil([&] { return plot->GetSelectedPoint() == -1; });
        harness::Pump(50);
    }

    // Chooses a preset in the panel's list as a user does: a click opens it, Home goes to the
    // first entry, Down to the wanted one, Return takes it.
    void ChoosePreset(int index)
    {
        ClickAt(ScreenCentre(panel->GetPresetChoice()));
        ASSERT_TRUE(PumpUntil([] { return harness::TopLevelWindowCount(true) > 0; }));
        harness::Pump(200);
        harness::xinput::Key("Home");
        harness::Pump(50);
        for (int i = 0; i < index; ++i)
        {
            harness::xinput::Key("Down");
            harness::Pump(50);
        }
        harness::xinput::Key("Return");
        PumpUntil([] { return harness::TopLevelWindowCount(true) == 0; });
        harness::Pump(100);
    }

    bool MenuEnabled(int id) const { return window->GetMenuBar()->IsEnabled(id); }

    // The renderer's transfer-function texture holds the table of these channels.
    void ExpectRendererShows(const TransferChannels& channels, const std::string& what)
    {
        float table[TRANSFER_TABLE_SIZE * 4];
        ASSERT_TRUE(
            BuildTransferTable(channels.red, channels.green, channels.blue, channels.alpha, table));
        harness::MakeCurrent(renderer);
        std::vector<float> texels(TRANSFER_TABLE_SIZE * 4, -1.0f);
        glBindTexture(GL_TEXTURE_1D, renderer->Renderer().Parts().transfer.GetTextureName());
        glGetTexImage(GL_TEXTURE_1D, 0, GL_RGBA, GL_FLOAT, texels.data());
        glBindTexture(GL_TEXTURE_1D, 0);
        for (int i = 0; i < TRANSFER_TABLE_SIZE * 4; ++i)
        {
            // The driver keeps 8 bits per channel.
            const float expected = std::fmin(std::fmax(table[i], 0.0f), 1.0f);
            ASSERT_NEAR(texels[i], expected, 0.5f / 255.0f + 1e-6f)
                << what << ": entry " << i / 4 << " channel " << i % 4;
        }
    }

    // The canvas as the last frame left it.
    harness::Pixels Canvas()
    {
        harness::MakeCurrent(renderer);
        return harness::ReadFrontBuffer(renderer->Renderer().Parts().canvasWidth,
                                        renderer->Renderer().Parts().canvasHeight);
    }

    TransferFunctionWidget* panel = nullptr;
    TransferFunctionPlot* plot = nullptr;
};

TEST_F(Editing, UndoAndRedoRestoreEveryChangeMadeWithRealInput)
{
    harness::ModalRecorder boxes(harness::LetFileDialogsShow());
    const std::string folder = harness::TempDir();
    const std::string plotPath = folder + "/loaded.plot";
    harness::WriteFile(plotPath, "r 3\n0 0.2\n100 0.9\n255 0.1\ng 2\n0 1\n255 0\n"
                                 "b 2\n0 0.5\n255 0.5\na 3\n0 0\n50 0.25\n255 1\n");
    RunFrames(2);
    EXPECT_FALSE(MenuEnabled(wxID_UNDO));
    EXPECT_FALSE(MenuEnabled(wxID_REDO));

    // Each change leaves the state it made; the history holds one step per change.
    std::vector<TransferChannels> states = {plot->GetDocument().GetChannels()};
    const auto changed = [&](const std::string& what)
    {
        EXPECT_FALSE(Same(plot->GetDocument().GetChannels(), states.back())) << what << " changed nothing";
        states.push_back(plot->GetDocument().GetChannels());
        EXPECT_EQ(plot->GetDocument().GetHistory().UndoDepth(), states.size() - 1) << what;
    };

    // A drag of the alpha channel's last point from 1 down to 0.75 in eight moves: one change.
    DragPlot(wxPoint(530, 20), wxPoint(530, 52));
    ASSERT_EQ(plot->GetDocument().GetChannels().alpha.back().value, 0.75f);
    changed("drag");
    // A press and release on a point that moves nothing is no change.
    ClickPlot(530, 52);
    EXPECT_TRUE(Same(plot->GetDocument().GetChannels(), states.back()));
    EXPECT_EQ(plot->GetDocument().GetHistory().UndoDepth(), 1u);

    // The Add tool: a point in the alpha channel at data value 100, value 0.5, and one in red.
    harness::ChooseItem(panel, ID_POINT_MODE, PointMode::Add);
    ClickPlot(20 + 200, 20 + 64);
    ASSERT_EQ(plot->GetDocument().GetChannels().alpha.size(), 3u);
    changed("add to alpha");
    harness::ChooseItem(panel, ID_SELECT_CHANNEL, 0);
    ClickPlot(20 + 400, 20 + 32);
    ASSERT_EQ(plot->GetDocument().GetChannels().red.size(), 3u);
    changed("add to red");

    // The Remove tool takes the alpha point away again.
    harness::ChooseItem(panel, ID_SELECT_CHANNEL, 3);
    harness::ChooseItem(panel, ID_POINT_MODE, PointMode::Remove);
    ClickPlot(20 + 200, 20 + 64);
    ASSERT_EQ(plot->GetDocument().GetChannels().alpha.size(), 2u);
    changed("remove");

    // "Reset", "Load" with its dialog, and a preset from the list.
    ClickAt(ScreenCentre(wxWindow::FindWindowById(ID_RESET_PLOT, panel)));
    ASSERT_TRUE(PumpUntil([&] { return plot->GetDocument().GetHistory().UndoDepth() == 5; }));
    changed("reset");
    const harness::FileDialogResult load = harness::DriveFileDialog(
        {"Load Plot", plotPath},
        [&] { ClickAt(ScreenCentre(wxWindow::FindWindowById(ID_LOAD_PLOT, panel))); });
    ASSERT_TRUE(load.driven) << load.log;
    ASSERT_EQ(plot->GetDocument().GetChannels().red.size(), 3u);
    changed("load");
    ChoosePreset(2);
    ASSERT_EQ(panel->GetPresetChoice()->GetStringSelection(), "CT Bone");
    changed("preset");
    EXPECT_TRUE(boxes.ErrorMessages().empty());

    RunFrames(2);
    EXPECT_TRUE(MenuEnabled(wxID_UNDO));
    EXPECT_FALSE(MenuEnabled(wxID_REDO));

    // The view takes the keyboard (a click into it); its own keys include Z, which Ctrl+Z must
    // not reach.
    ClickAt(ScreenCentre(renderer));
    ASSERT_TRUE(PumpUntil([&] { return wxWindow::FindFocus() == renderer; }));
    RunFrames(2);
    const Point3 eye = renderer->Renderer().Parts().camera.GetPosition();

    for (int n = static_cast<int>(states.size()) - 2; n >= 0; --n)
    {
        const std::string what = "Ctrl+Z back to state " + std::to_string(n);
        harness::xinput::Key("ctrl+z");
        PumpUntil([&] { return plot->GetDocument().GetChannels() == states[n]; });
        ASSERT_TRUE(Same(plot->GetDocument().GetChannels(), states[n])) << what;
        ExpectRendererShows(states[n], what);
        RunFrames(1);
    }
    // The list no longer names the preset once the channels are others: it says "(custom)".
    EXPECT_EQ(panel->GetPresetChoice()->GetSelection(), static_cast<int>(TransferPresets().size()));
    EXPECT_FALSE(MenuEnabled(wxID_UNDO));
    EXPECT_TRUE(MenuEnabled(wxID_REDO));
    // Nothing left to undo: another Ctrl+Z changes nothing.
    harness::xinput::Key("ctrl+z");
    harness::Pump(200);
    EXPECT_TRUE(Same(plot->GetDocument().GetChannels(), states[0]));

    for (size_t n = 1; n < states.size(); ++n)
    {
        const std::string what = "Ctrl+Y forward to state " + std::to_string(n);
        harness::xinput::Key("ctrl+y");
        PumpUntil([&] { return plot->GetDocument().GetChannels() == states[n]; });
        ASSERT_TRUE(Same(plot->GetDocument().GetChannels(), states[n])) << what;
        ExpectRendererShows(states[n], what);
        RunFrames(1);
    }
    EXPECT_TRUE(MenuEnabled(wxID_UNDO));
    EXPECT_FALSE(MenuEnabled(wxID_REDO));
    EXPECT_EQ(wxWindow::FindFocus(), renderer);
    const Point3 after = renderer->Renderer().Parts().camera.GetPosition();
    EXPECT_EQ(after.x, eye.x);
    EXPECT_EQ(after.y, eye.y);
    EXPECT_EQ(after.z, eye.z);

    // Back three steps, then a new change: what was undone cannot be redone any more.
    for (int i = 0; i < 3; ++i)
    {
        harness::xinput::Key("ctrl+z");
        harness::Pump(50);
    }
    ASSERT_TRUE(PumpUntil([&] { return plot->GetDocument().GetChannels() == states[4]; }));
    ClickAt(ScreenCentre(wxWindow::FindWindowById(ID_RESET_PLOT, panel)));
    ASSERT_TRUE(PumpUntil([&] { return plot->GetDocument().GetChannels() == states[5]; }));
    EXPECT_FALSE(plot->GetDocument().CanRedo());
    ClickAt(ScreenCentre(renderer));
    harness::xinput::Key("ctrl+y");
    harness::Pump(200);
    EXPECT_TRUE(Same(plot->GetDocument().GetChannels(), states[5]));
    harness::xinput::Key("ctrl+z");
    PumpUntil([&] { return plot->GetDocument().GetChannels() == states[4]; });
    EXPECT_TRUE(Same(plot->GetDocument().GetChannels(), states[4]));
    EXPECT_TRUE(boxes.ErrorMessages().empty());
}

TEST_F(Editing, EditMenuBeforeHelpHoldsUndoAndRedo)
{
    wxMenuBar* bar = window->GetMenuBar();
    const int edit = bar->FindMenu("Edit");
    ASSERT_NE(edit, wxNOT_FOUND);
    EXPECT_LT(edit, bar->FindMenu("Help"));
    wxMenuItem* undo = bar->FindItem(wxID_UNDO);
    wxMenuItem* redo = bar->FindItem(wxID_REDO);
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    EXPECT_EQ(undo->GetItemLabel(), "Undo\tCtrl+Z");
    EXPECT_EQ(redo->GetItemLabel(), "Redo\tCtrl+Y");
    EXPECT_EQ(undo->GetMenu(), bar->GetMenu(edit));
}

TEST_F(Editing, PresetFilesAreUsableAndChosenFromThePanel)
{
    const struct
    {
        const char* name;
        const char* file;
    } expected[] = {
        {"Grey Ramp", "grey_ramp.plot"},
        {"Hide Low Values", "hide_low_values.plot"},
        {"CT Bone", "ct_bone.preset"},
        {"CT Soft Tissue and Bone", "ct_soft_tissue_and_bone.preset"},
        {"MRI Brain", "mri_brain.preset"},
        {"Auto", "auto.preset"},
    };
    const std::vector<TransferPreset>& presets = TransferPresets();
    ASSERT_EQ(presets.size(), std::size(expected));
    wxChoice* choice = panel->GetPresetChoice();
    const int custom = static_cast<int>(presets.size());
    ASSERT_EQ(choice->GetCount(), presets.size() + 1);
    EXPECT_EQ(choice->GetString(custom), "(custom)");
    // Never blank: the start's channels are the Grey Ramp or, after a plot file, custom.
    EXPECT_NE(choice->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(choice->GetSelection(), panel->PresetSelectionForChannels());
    const std::string sourceFolder = std::string(HALCOSA_SOURCE_DIR) + "/Resources/Presets/";
    for (size_t i = 0; i < presets.size(); ++i)
    {
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(presets[i].name, expected[i].name);
        EXPECT_STREQ(presets[i].fileName, expected[i].file);
        EXPECT_EQ(choice->GetString(i), expected[i].name);

        // The file in the source tree and the one the program uses, beside its executable,
        // placed on the data loaded now.
        const wxString used = PresetPath(presets[i]);
        TransferChannels placed;
        for (const std::string& path : {sourceFolder + expected[i].file, std::string(used)})
        {
            std::ifstream file(path);
            if (wxString(expected[i].file).EndsWith(".plot"))
                ASSERT_TRUE(
                    ReadPlotChannels(file, placed.red, placed.green, placed.blue, placed.alpha))
                    << path;
            else
            {
                PresetDefinition definition;
                ASSERT_TRUE(ReadPresetDefinition(file, &definition)) << path;
                placed = PlacePreset(definition, plot->GetDataValueScale(),
                                     plot->GetHistogramCounts().data());
            }
            for (const auto* channel : {&placed.red, &placed.green, &placed.blue, &placed.alpha})
            {
                EXPECT_TRUE(IsUsableChannel(*channel)) << path;
                for (const PlotPoint& p : *channel)
                    EXPECT_TRUE(p.value >= 0.0f && p.value <= 1.0f) << path;
            }
        }
        // Every preset hides the lowest values (air, the background).
        EXPECT_EQ(placed.alpha.front().value, 0.0f);

        // Chosen in the panel: loaded, named in the list, an undoable change.
        plot->GetDocument().Reset();
        const size_t depth = plot->GetDocument().GetHistory().UndoDepth();
        harness::ModalRecorder boxes;
        ASSERT_TRUE(panel->ApplyPreset(static_cast<int>(i)));
        EXPECT_TRUE(boxes.Records().empty());
        EXPECT_EQ(choice->GetSelection(), static_cast<int>(i));
        EXPECT_TRUE(Same(plot->GetDocument().GetChannels(), placed));
        if (i == 0)
            EXPECT_EQ(plot->GetDocument().GetHistory().UndoDepth(), depth) << "the ramp is what Reset gave";
        else
            EXPECT_EQ(plot->GetDocument().GetHistory().UndoDepth(), depth + 1);
    }

    // Editable as any loaded plot; the edit makes the list say "(custom)", Undo names the
    // preset again, and the same preset can be chosen again.
    panel->ApplyPreset(2);
    const TransferChannels preset = plot->GetDocument().GetChannels();
    harness::ChooseItem(panel, ID_POINT_MODE, PointMode::Add);
    ClickPlot(20 + 100, 20 + 100);
    EXPECT_EQ(plot->GetDocument().GetChannels().alpha.size(), preset.alpha.size() + 1);
    EXPECT_EQ(choice->GetSelection(), custom);
    ASSERT_TRUE(plot->GetDocument().Undo());
    EXPECT_EQ(choice->GetSelection(), 2);
    ASSERT_TRUE(plot->GetDocument().Redo());
    EXPECT_EQ(choice->GetSelection(), custom);
    ChoosePreset(2);
    EXPECT_EQ(choice->GetSelection(), 2);
    EXPECT_TRUE(Same(plot->GetDocument().GetChannels(), preset));
    // "(custom)" chosen from the list changes nothing.
    ChoosePreset(custom);
    EXPECT_EQ(choice->GetSelection(), 2);
    EXPECT_TRUE(Same(plot->GetDocument().GetChannels(), preset));
}

TEST_F(Editing, DamagedPresetFileShowsOneErrorAndChangesNothing)
{
    // The program's copy of a preset, damaged for this test and put back after it.
    const std::string path(PresetPath(TransferPresets()[4]).fn_str());
    const std::string good = harness::ReadFile(path);
    ASSERT_FALSE(good.empty()) << path;
    struct PutBack
    {
        std::string path, text;
        ~PutBack() { harness::WriteFile(path, text); }
    } putBack{path, good};
    harness::WriteFile(path, "r 2\n0 0\n");

    panel->ApplyPreset(2);
    const TransferChannels before = plot->GetDocument().GetChannels();
    const size_t depth = plot->GetDocument().GetHistory().UndoDepth();
    harness::ModalRecorder boxes;
    EXPECT_FALSE(panel->ApplyPreset(4));
    ASSERT_EQ(boxes.ErrorMessages().size(), 1u);
    EXPECT_NE(boxes.ErrorMessages()[0].find("mri_brain.preset"), std::string::npos)
        << boxes.ErrorMessages()[0];
    EXPECT_TRUE(Same(plot->GetDocument().GetChannels(), before));
    EXPECT_EQ(plot->GetDocument().GetHistory().UndoDepth(), depth);
    EXPECT_EQ(panel->GetPresetChoice()->GetSelection(), 2);
}

TEST_F(Editing, CtPresetsShowBoneAndSkinOnTheCtSample)
{
    ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(std::string(HALCOSA_SOURCE_DIR) +
                                                    "/DataSets/ct_head.nii.gz"));
    harness::SetCheckBox(window, ID_USE_TEXTURE, true);
    // Full frames only: fewer planes right after a preset is chosen would make the pictures
    // depend on the machine's speed.
    harness::SetCheckBox(window, ID_FAST_INTERACTION, false);
    harness::Set(renderer->Renderer(), &RenderSettings::planes, 256);
    // Pictures for a look by eye when a folder is named.
    const char* pictureFolder = std::getenv("HALCOSA_PRESET_PICTURES");

    struct Look
    {
        int covered = 0;  // pixels not black
        double red = 0.0, green = 0.0, blue = 0.0;
    };
    std::vector<Look> looks;
    for (size_t i = 0; i < TransferPresets().size(); ++i)
    {
        ASSERT_TRUE(panel->ApplyPreset(static_cast<int>(i)));
        RunFrames(4);
        const harness::Pixels pixels = Canvas();
        if (pictureFolder)
            pixels.SavePng(std::string(pictureFolder) + "/" + TransferPresets()[i].fileName +
                           ".png");
        Look look;
        for (int y = 0; y < pixels.height; ++y)
            for (int x = 0; x < pixels.width; ++x)
            {
                const uint8_t* p = pixels.At(x, y);
                // The blue outline of the cube is no picture of the data.
                if (p[0] + p[1] > 30)
                {
                    ++look.covered;
                    look.red += p[0];
                    look.green += p[1];
                    look.blue += p[2];
                }
            }
        if (look.covered > 0)
        {
            look.red /= look.covered;
            look.green /= look.covered;
            look.blue /= look.covered;
        }
        looks.push_back(look);
    }
    const Look& bone = looks[2];
    const Look& skinAndBone = looks[3];
    // The skull: a good part of the view, light and warm (ivory: red over green over blue).
    EXPECT_GT(bone.covered, 640 * 480 / 40);
    EXPECT_GT(bone.red, 90.0);
    EXPECT_GT(bone.red, bone.green);
    EXPECT_GT(bone.green, bone.blue);
    // Skin round the skull covers more, in a redder tone.
    EXPECT_GT(skinAndBone.covered, bone.covered * 11 / 10);
    EXPECT_GT(skinAndBone.red - skinAndBone.blue, bone.red - bone.blue);
    // Hiding the low values shows less than the plain ramp, and the MRI preset shows something.
    EXPECT_LT(looks[1].covered, looks[0].covered);
    EXPECT_GT(looks[4].covered, 0);
    harness::SetCheckBox(window, ID_FAST_INTERACTION, true);
}

TEST_F(Editing, LogScaleMakesASmallBinVisibleBesideATallOne)
{
    // One tall bin, one of a thousandth of it and one of a single count.
    std::vector<unsigned int> counts(256, 0);
    counts[100] = 1000000;
    counts[150] = 1000;
    counts[50] = 1;
    panel->SetHistogram(counts.data());
    wxCheckBox* histogram =
        wxDynamicCast(wxWindow::FindWindowById(ID_HISTOGRAM, panel), wxCheckBox);
    wxCheckBox* log = wxDynamicCast(wxWindow::FindWindowById(ID_LOG_HISTOGRAM, panel), wxCheckBox);
    ASSERT_NE(histogram, nullptr);
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->GetLabel(), "Log");
    EXPECT_FALSE(log->GetValue());
    ClickAt(ScreenCentre(histogram));
    ASSERT_TRUE(PumpUntil([&] { return plot->GetOptions().showHistogram; }));
    // Away from the check boxes, whose tooltips could cover the plot.
    harness::xinput::MoveTo(2, 2);
    harness::Pump(200);
    const wxRect onScreen(plot->GetScreenPosition(), plot->GetSize());

    const struct
    {
        int dataValue;
        int linear;  // bar height in pixels
        int log;     // 126 log(1 + count) / log(1 + 1000000), truncated
    } rows[] = {{100, 126, 126}, {150, 0, 63}, {50, 0, 6}, {200, 0, 0}};
    for (bool logScale : {false, true, false})
    {
        if (log->GetValue() != logScale)
        {
            ClickAt(ScreenCentre(log));
            ASSERT_TRUE(PumpUntil([&] { return plot->GetOptions().logScale == logScale; }));
            harness::xinput::MoveTo(2, 2);
            harness::Pump(200);
        }
        const wxImage screen = GrabScreen(onScreen);
        for (const auto& row : rows)
        {
            SCOPED_TRACE(std::string(logScale ? "log" : "linear") + ", data value " +
                         std::to_string(row.dataValue));
            const int height = logScale ? row.log : row.linear;
            EXPECT_EQ(
                HistogramBarHeight(counts[row.dataValue], 1000000, logScale),
                height);
            // Both columns of the bar; the alpha ramp's line may cross one pixel of it.
            for (int column : {BarColumn(row.dataValue), BarColumn(row.dataValue) + 1})
                EXPECT_NEAR(BarPixels(screen, column), height, 1) << "column " << column;
        }
    }
}

TEST_F(Editing, DataValueReadoutStaysInsideThePlotForWideValues)
{
    const struct
    {
        bool mapped;
        double minimum, maximum;
        bool integer;
        int dataValue;
        const char* text;
    } rows[] = {
        {false, 0, 255, true, 128, "128"},           {false, 0, 255, true, 255, "255"},
        {true, -1024, 3071, true, 0, "-1024"},       {true, -1024, 3071, true, 255, "3071"},
        {true, -1024, 3071.5, false, 255, "3071.5"}, {true, -1234567, 0, false, 0, "-1.23457e+06"},
    };
    const int plotRight = TransferFunctionPlot::MARGIN + TransferFunctionPlot::AREA_WIDTH;
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        plot->SetDataRange(row.mapped, row.minimum, row.maximum, row.integer);
        // A real press where the data value lies (the readout follows the pointer).
        ClickPlot(TransferFunctionPlot::MARGIN + 2 * row.dataValue, 100);
        ASSERT_EQ(plot->GetReadout().dataValue, row.dataValue);
        const wxString text = wxString("Data Value = ") + row.text;
        EXPECT_EQ("Data Value = " + plot->DataValueText(row.dataValue), text);

        // Drawn as a repaint draws it: the whole text at the measured place, inside the plot.
        wxBitmap drawn(TransferFunctionPlot::WIDTH, TransferFunctionPlot::HEIGHT, 24);
        wxBitmap alone(TransferFunctionPlot::WIDTH, TransferFunctionPlot::HEIGHT, 24);
        int x = 0;
        {
            wxMemoryDC dc(drawn);
            plot->Draw(dc);
        }
        {
            wxMemoryDC dc(alone);
            dc.SetBackground(*wxBLACK_BRUSH);
            dc.Clear();
            dc.SetTextForeground(wxColour(255, 255, 255));
            dc.SetFont(wxFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL,
                              false, ""));
            x = PlotReadoutX(dc.GetTextExtent(text).GetWidth(), TransferFunctionPlot::MARGIN);
            EXPECT_LE(x + dc.GetTextExtent(text).GetWidth(), plotRight);
            dc.DrawText(text, x, 3);
        }
        const wxImage a = drawn.ConvertToImage();
        const wxImage b = alone.ConvertToImage();
        const Ink expected = ReadoutInk(b, 300);
        ASSERT_GT(expected.pixels, 40);
        EXPECT_LE(expected.right, plotRight);
        EXPECT_EQ(ReadoutInk(a, 300).right, expected.right);
        for (int py = 0; py < 16; ++py)
            for (int px = x; px < TransferFunctionPlot::WIDTH; ++px)
                ASSERT_EQ(a.GetRed(px, py), b.GetRed(px, py)) << px << ", " << py;

        // On screen the same: no ink beyond the plot's right edge, none missing. (A press
        // alone leaves the repaint to the next change.)
        harness::xinput::MoveTo(2, 2);
        plot->Refresh();
        harness::Pump(100);
        const Ink shown = ReadoutInk(
            GrabScreen(wxRect(plot->GetScreenPosition(), wxSize(TransferFunctionPlot::WIDTH, 16))),
            300);
        EXPECT_LE(shown.right, plotRight);
        EXPECT_GE(shown.right, expected.right - 1);
        EXPECT_NEAR(shown.pixels, expected.pixels, expected.pixels / 5);
    }
}

}  // namespace

// The "Gradient" curve is edited with the same tools as the channels: a point added with a real
// click makes the classification by magnitude, the histogram under it is that of the
// magnitudes, and Undo and Redo step through its edits and the widgets' as through the others.
TEST_F(Editing, GradientCurveIsEditedAndUndoneAsTheChannels)
{
    harness::ModalRecorder boxes;
    const std::string folder = harness::TempDir() + "/";
    std::string raw(16 * 16 * 16, '\0');
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = char(i % 16 < 8 ? 40 : 200);
    harness::WriteFile(folder + "halves.raw", raw);
    harness::WriteFile(folder + "halves.vt", "1\n16 16 16 1\nRAW halves.raw\n");
    VolumeInfo info;
    ASSERT_TRUE(renderer->LoadDataSet("halves.vt", folder, &info));
    ASSERT_FALSE(renderer->Renderer().Parts().volume.Magnitudes().Empty());
    const TransferChannels channels = plot->GetDocument().GetChannels();
    harness::SetCheckBox(panel, ID_HISTOGRAM, true);
    harness::ChooseItem(panel, ID_SELECT_CHANNEL, 4);
    ASSERT_TRUE((plot->GetActiveCurve() == GRADIENT_CURVE));
    EXPECT_EQ(plot->GetActiveCurve(), 4);
    EXPECT_FALSE(renderer->Renderer().Parts().classified);

    harness::ChooseItem(panel, ID_POINT_MODE, PointMode::Add);
    ClickPlot(20 + 40, 20 + 128);  // magnitude 20, factor 0
    ASSERT_EQ(plot->GetDocument().GetClassification().gradient.size(), 3u);
    EXPECT_EQ(plot->GetDocument().GetClassification().gradient[1].dataValue, 20);
    EXPECT_TRUE(Same(plot->GetDocument().GetChannels(), channels)) << "the channels stay";
    EXPECT_TRUE(renderer->Renderer().Parts().classified);
    EXPECT_EQ(renderer->Renderer().Parts().classifiedBy, plot->GetDocument().GetClassification());
    // Drawn without pre-integration: its switch is greyed out while the classification is on.
    wxWindow* preIntegration = wxWindow::FindWindowById(ID_PRE_INTEGRATION, window);
    ASSERT_NE(preIntegration, nullptr);
    // What the toolkit's idle time does for every window.
    window->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(preIntegration->IsEnabled());

    // The widgets' entry point: a drag's steps are one change, recorded at its end.
    const size_t depth = plot->GetDocument().GetHistory().UndoDepth();
    ClassWidget widget;
    panel->GetDocument().SetWidgets({widget}, false);
    widget.opacity = 0.9f;
    panel->GetDocument().SetWidgets({widget}, false);
    EXPECT_EQ(renderer->Renderer().Parts().classifiedBy.widgets.size(), 1u);
    EXPECT_EQ(plot->GetDocument().GetHistory().UndoDepth(), depth);
    panel->GetDocument().SetWidgets({widget}, true);
    EXPECT_EQ(plot->GetDocument().GetHistory().UndoDepth(), depth + 1);

    ASSERT_TRUE(plot->GetDocument().Undo());
    EXPECT_TRUE(plot->GetDocument().GetClassification().widgets.empty());
    EXPECT_TRUE(renderer->Renderer().Parts().classifiedBy.widgets.empty());
    ASSERT_TRUE(plot->GetDocument().Undo());
    EXPECT_EQ(plot->GetDocument().GetClassification(), Classification());
    EXPECT_FALSE(renderer->Renderer().Parts().classified) << "neutral again";
    window->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(preIntegration->IsEnabled());
    ASSERT_TRUE(plot->GetDocument().Redo());
    EXPECT_TRUE(renderer->Renderer().Parts().classified);
    ASSERT_TRUE(plot->GetDocument().Redo());
    EXPECT_EQ(renderer->Renderer().Parts().classifiedBy.widgets.front().opacity, 0.9f);
    EXPECT_TRUE(boxes.ErrorMessages().empty());
}

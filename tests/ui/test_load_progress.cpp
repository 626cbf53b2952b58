// Large data sets in the program: a data set beyond the texture's side limit loads halved,
// looks like the full one and says so under its size; a load that runs long shows the
// "Loading" dialog, whose real Cancel button (pressed through the X server) stops it at any
// stage with the previous data set as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/progdlg.h>
#include <wx/stattext.h>

#include "Downsample.h"
#include "RendererCanvas.h"
#include "Harness.h"
#include "MainWindow.h"
#include "TransferFunctionWidget.h"
#include "VolumeTexture.h"

namespace
{

// A ball with a soft edge: bright core, a shell and air, so that the picture has surfaces,
// gradients and empty space. x fastest.
std::vector<uint8_t> Ball(uint32_t w, uint32_t h, uint32_t d)
{
    std::vector<uint8_t> samples;
    for (uint32_t z = 0; z < d; ++z)
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
            {
                const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.6,
                             dz = (z + 0.5) / d - 0.5;
                const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
                const double value = r < 0.2 ? 220.0 : r < 0.42 ? 220.0 - (r - 0.2) * 700.0 : 0.0;
                samples.push_back(uint8_t(std::max(0.0, value)));
            }
    return samples;
}

void WriteVt(const std::string& folder, const std::string& name, uint32_t w, uint32_t h, uint32_t d,
             const std::vector<uint8_t>& samples)
{
    harness::WriteFile(folder + name + ".vt", "1\n" + std::to_string(w) + " " + std::to_string(h) +
                                                  " " + std::to_string(d) + " 1\nRAW " + name +
                                                  ".raw\n");
    harness::WriteFile(folder + name + ".raw", std::string(samples.begin(), samples.end()));
}

// The ball as int16 Hounsfield-like values in a NRRD file written by hand.
void WriteNrrd(const std::string& path, uint32_t w, uint32_t h, uint32_t d,
               const std::vector<uint8_t>& samples)
{
    std::string data;
    for (uint8_t s : samples)
    {
        const int16_t value = int16_t(int(s) * 10 - 1000);
        data.append(reinterpret_cast<const char*>(&value), 2);
    }
    harness::WriteFile(path, "NRRD0004\ntype: short\ndimension: 3\nsizes: " + std::to_string(w) +
                                 " " + std::to_string(h) + " " + std::to_string(d) +
                                 "\nencoding: raw\nendian: little\n\n" + data);
}

class LoadProgressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = new MainWindow("HalcosaRendering");
        window->Show(true);
        harness::Pump(200);
        harness::Settle(window->GetRenderer(), window->GetRenderer()->GetContext());
        folder = harness::TempDir() + "/";
    }

    void TearDown() override
    {
        WindowFiles::SetLoadDialogHookForTesting({});
        window->Destroy();
        harness::Pump(50);
    }

    RendererCanvas* Renderer() const { return window->GetRenderer(); }

    // Later loads halve down to sideLimit texels a side (0: the driver's limit) and, with
    // `held` a stage, hold it until they are cancelled.
    void SetLoadTesting(uint32_t sideLimit, int held = -1)
    {
        LoadOptions options;
        options.sideLimit = sideLimit;
        options.heldStage = held;
        Renderer()->Renderer().GetVolumeTexture().SetLoadTesting(options);
    }

    // The canvas after a full textured frame.
    harness::Pixels Picture()
    {
        harness::Set(Renderer()->Renderer(), &RenderSettings::useTexture, true);
        harness::Set(Renderer()->Renderer(), &RenderSettings::planes, 128);
        // A full frame: right after a transfer-function change, frames with fewer planes
        // would make the picture depend on timing.
        harness::Set(Renderer()->Renderer(), &RenderSettings::fastInteraction, false);
        // Seen from the start camera, whatever framing the load chose: the limits below were
        // measured at its scale.
        Renderer()->Renderer().SetCamera(StartCamera());
        Renderer()->Draw();
        harness::MakeCurrent(Renderer());
        return harness::ReadFrontBuffer(Renderer()->Renderer().Parts().canvasWidth,
                                        Renderer()->Renderer().Parts().canvasHeight);
    }

    // Everything a load may change that the user sees: labels, histogram, plot, picture.
    struct Shown
    {
        std::vector<std::string> labels;
        std::vector<unsigned> histogram;
        wxImage plot;
        std::vector<uint8_t> picture;
    };

    Shown WhatIsShown()
    {
        Shown shown;
        for (wxStaticText* text :
             {window->GetFiles()->GetDataSetNameText(), window->GetFiles()->GetDataSetSizeText(),
              window->GetFiles()->GetDataSetTypeText(), window->GetFiles()->GetDataSetNoteText()})
            shown.labels.push_back(text->GetLabel().ToStdString());
        shown.histogram.resize(256);
        Renderer()->Renderer().Parts().volume.GetHistogram(shown.histogram.data(), 256);
        shown.plot =
            window->GetTransferFunctionWidget()->GetPlot()->GetHistogramBitmap().ConvertToImage();
        shown.picture = Picture().rgba;
        return shown;
    }

    MainWindow* window = nullptr;
    std::string folder;
};

}  // namespace

TEST_F(LoadProgressTest, HalvedDataSetLooksLikeTheFullOneAndSaysSo)
{
    const uint32_t w = 48, h = 40, d = 36;
    const std::vector<uint8_t> ball = Ball(w, h, d);
    WriteVt(folder, "ball", w, h, d, ball);
    WriteNrrd(folder + "ball.nrrd", w, h, d, ball);
    struct Case
    {
        const char* file;
        uint32_t limit;
        const char* size;
        const char* note;
        const char* type;
    } cases[] = {
        {"ball.vt", 24, "48x40x36", "shown at 1/2 resolution:\n48 x 40 x 36 \u2192 24 x 20 x 18",
         ""},
        // The file's index axes y and z are display z and y (see DisplayAxes): the label gives
        // the file's own order, the note what the texture holds, in display order.
        {"ball.nrrd", 24, "48x40x36", "shown at 1/2 resolution:\n48 x 36 x 40 \u2192 24 x 18 x 20",
         "int16, -1000 to 1200"},
        {"ball.vt", 12, "48x40x36", "shown at 1/4 resolution:\n48 x 40 x 36 \u2192 12 x 10 x 9",
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + " limit " + std::to_string(c.limit));
        harness::ModalRecorder boxes;
        ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(folder + c.file));
        EXPECT_EQ(window->GetFiles()->GetDataSetNoteText()->GetLabel(), "");
        const harness::Pixels full = Picture();

        SetLoadTesting(c.limit);
        ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(folder + c.file));
        SetLoadTesting(0);
        EXPECT_TRUE(boxes.Records().empty());
        EXPECT_EQ(window->GetFiles()->GetDataSetNoteText()->GetLabel().utf8_string(), c.note);
        EXPECT_EQ(window->GetFiles()->GetDataSetNameText()->GetLabel(), c.file);
        EXPECT_EQ(window->GetFiles()->GetDataSetSizeText()->GetLabel(), c.size);
        EXPECT_EQ(window->GetFiles()->GetDataSetTypeText()->GetLabel(), c.type);
        const harness::Pixels halved = Picture();

        // Halving moves a surface by at most half a sample of the coarser grid and smooths
        // the shading; the ball is many samples across, so nearly all of the picture stays
        // within a few grey levels and only a thin rim differs more. (Measured: a mean of 0.6
        // grey levels at 1/2 and 1.2 at 1/4, and no pixel at 1/2 and 0.6 % of the lit ones
        // at 1/4 beyond 32 levels; a wrong placement or a lost axis gives tens of levels.)
        ASSERT_EQ(full.rgba.size(), halved.rgba.size());
        double sum = 0.0;
        size_t far = 0, lit = 0;
        for (size_t i = 0; i < full.rgba.size(); i += 4)
            for (int k = 0; k < 3; ++k)
            {
                const int difference = std::abs(int(full.rgba[i + k]) - int(halved.rgba[i + k]));
                sum += difference;
                far += difference > 32 ? 1 : 0;
                lit += full.rgba[i + k] > 16 ? 1 : 0;
            }
        const size_t values = full.rgba.size() / 4 * 3;
        EXPECT_GT(lit, values / 50);  // the ball is there
        EXPECT_LT(sum / values, 2.0);
        EXPECT_LT(far, lit / 20);
    }
}

TEST_F(LoadProgressTest, CancelAtEachStageKeepsThePreviousDataSet)
{
    WriteVt(folder, "kept", 12, 10, 8, Ball(12, 10, 8));
    const uint32_t w = 64, h = 48, d = 40;
    const std::vector<uint8_t> ball = Ball(w, h, d);
    WriteVt(folder, "other", w, h, d, ball);
    WriteNrrd(folder + "other.nrrd", w, h, d, ball);
    struct Case
    {
        const char* file;
        LoadStage stage;
        const char* message;
    } cases[] = {
        {"other.vt", LoadStage::Reading, "Reading: other.vt"},
        {"other.vt", LoadStage::Downsampling, "Averaging to a lower resolution: other.vt"},
        {"other.vt", LoadStage::Filling, "Mapping values and computing gradients: other.vt"},
        {"other.vt", LoadStage::Uploading, "Uploading: other.vt"},
        {"other.nrrd", LoadStage::Reading, "Reading: other.nrrd"},
        {"other.nrrd", LoadStage::Downsampling, "Averaging to a lower resolution: other.nrrd"},
        {"other.nrrd", LoadStage::Filling, "Mapping values and computing gradients: other.nrrd"},
        {"other.nrrd", LoadStage::Uploading, "Uploading: other.nrrd"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        harness::ModalRecorder boxes;
        ASSERT_TRUE(window->GetFiles()->LoadDataSetFile(folder + "kept.vt"));
        const Shown before = WhatIsShown();

        int dialogs = 0;
        wxString title, message;
        bool secondLoad = true;
        WindowFiles::SetLoadDialogHookForTesting(
            [&](wxDialog* dialog)
            {
                ++dialogs;
                title = dialog->GetTitle();
                message = static_cast<wxProgressDialog*>(dialog)->GetMessage();
                // While a load runs another is refused.
                secondLoad = window->GetFiles()->LoadDataSetFile(folder + "kept.vt");
                // The user's click on Cancel, once the dialog is on screen.
                harness::Pump(150);
                wxWindow* cancel = dialog->FindWindow(wxID_CANCEL);
                ASSERT_NE(cancel, nullptr);
                const wxRect rect = cancel->GetScreenRect();
                harness::xinput::MoveTo(rect.x + rect.width / 2, rect.y + rect.height / 2);
                harness::xinput::Click();
                harness::xinput::Flush();
            });
        // A limit below the data set's sides, so that there is a halving to hold.
        SetLoadTesting(32, int(c.stage));
        EXPECT_FALSE(window->GetFiles()->LoadDataSetFile(folder + c.file));
        SetLoadTesting(0);
        WindowFiles::SetLoadDialogHookForTesting({});
        harness::Pump(100);

        EXPECT_EQ(dialogs, 1);
        EXPECT_EQ(title, "Loading");
        EXPECT_EQ(message, c.message);
        EXPECT_FALSE(secondLoad);
        EXPECT_TRUE(boxes.Records().empty());
        for (wxWindow* top : wxTopLevelWindows)
            EXPECT_EQ(dynamic_cast<wxProgressDialog*>(top), nullptr);
        EXPECT_TRUE(window->IsEnabled());
        const Shown after = WhatIsShown();
        EXPECT_EQ(after.labels, before.labels);
        EXPECT_EQ(after.histogram, before.histogram);
        EXPECT_TRUE(
            after.plot.IsOk() && before.plot.IsOk() &&
            std::equal(after.plot.GetData(),
                       after.plot.GetData() + after.plot.GetWidth() * after.plot.GetHeight() * 3,
                       before.plot.GetData()));
        EXPECT_TRUE(after.picture == before.picture);

        // Uncancelled, the same load goes through.
        SetLoadTesting(32);
        EXPECT_TRUE(window->GetFiles()->LoadDataSetFile(folder + c.file));
        SetLoadTesting(0);
        EXPECT_EQ(window->GetFiles()->GetDataSetNameText()->GetLabel(), c.file);
    }
}

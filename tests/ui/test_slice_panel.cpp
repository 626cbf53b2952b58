// The slice panel: a data set's three views with one cursor moved by real clicks, its voxel
// and value, and the grey window's fields.
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/sizer.h>

#include "Downsample.h"
#include "Harness.h"
#include "Screen.h"
#include "SliceFixtures.h"
#include "SlicePanel.h"

namespace
{

const uint32_t W = 12, H = 10, D = 8;

uint8_t Phantom(uint32_t x, uint32_t y, uint32_t z)
{
    return static_cast<uint8_t>(x + 12 * y + z);
}

}  // namespace

TEST(SlicePanel, OneCursorLinksTheViewsAndShowsVoxelAndValue)
{
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "slice panel", wxPoint(0, 0));
    SlicePanel* panel = new SlicePanel(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->SetClientSize(600, 500);
    frame->Show();
    harness::Pump(200);

    std::string error;
    LoadedDataSet none;
    EXPECT_FALSE(ReadDataSet(harness::TempDir() + "/none.vt", LoadMemoryBudget(), &none, &error));
    EXPECT_NE(error.find("could not be opened"), std::string::npos) << error;
    auto phantom = std::make_shared<LoadedDataSet>();
    ASSERT_TRUE(ReadDataSet(harness::WriteVolumeTexture("panel", W, H, D, Phantom),
                            LoadMemoryBudget(), phantom.get(), &error))
        << error;
    ASSERT_TRUE(panel->ShowDataSet(phantom));
    harness::Pump(200);
    EXPECT_EQ(panel->View(SliceAxis::Axial)->CursorSample(),
              (std::array<uint32_t, 3>{W / 2, H / 2, D / 2}));

    std::vector<std::array<uint32_t, 3>> told;
    panel->SetCursorListener([&](const std::array<uint32_t, 3>& s) { told.push_back(s); });
    // Coronal pixel (3, 2) is x = 3, y = H - 1 - 2 = 7 in the coronal slice z = 4.
    harness::ClickAt(harness::SlicePixelOnScreen(panel->View(SliceAxis::Coronal), 3, 2));
    const std::array<uint32_t, 3> expected = {3, 7, D / 2};
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told.back(), expected);
    // The other views went to the cursor's slices.
    EXPECT_EQ(panel->View(SliceAxis::Axial)->Slice(), 7u);
    EXPECT_EQ(panel->View(SliceAxis::Sagittal)->Slice(), 3u);
    EXPECT_EQ(panel->View(SliceAxis::Sagittal)->CursorSample(), expected);
    EXPECT_EQ(panel->CursorText(),
              wxString::Format("Voxel 3, 7, 4\nValue %d", Phantom(3, 7, D / 2)));

    // The window's fields: Return applies them to every view; a mistake puts them back.
    wxTextCtrl* width = nullptr;
    for (wxWindow* child : panel->GetChildren())
        if (auto* field = dynamic_cast<wxTextCtrl*>(child); field && !width)
            width = field;
    ASSERT_NE(width, nullptr);
    harness::ClickAt(width->GetScreenPosition() + wxPoint(10, 10));
    harness::xinput::Key("ctrl+a");
    harness::xinput::Type("40");
    harness::xinput::Key("Return");
    harness::Pump(100);
    EXPECT_DOUBLE_EQ(panel->View(SliceAxis::Sagittal)->Window().width, 40.0);
    harness::xinput::Key("ctrl+a");
    harness::xinput::Type("-3");
    harness::xinput::Key("Return");
    harness::Pump(100);
    EXPECT_DOUBLE_EQ(panel->View(SliceAxis::Axial)->Window().width, 40.0);
    EXPECT_EQ(width->GetValue(), "40");

    frame->Destroy();
    harness::Pump(50);
}

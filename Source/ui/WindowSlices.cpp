// The main window's slice views: the View menu's slice items, the linked cursor between the
// slice views, the 3D view and the status line, picking in the 3D view, the measure tool and
// the crop shown in the slices.
#include "WindowSlices.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "LoadedDataSet.h"
#include "RendererCanvas.h"
#include "SettingsPanel.h"
#include "SlicePanel.h"
#include "SliceViews.h"
#include "TransferFunction.h"
#include "WindowFiles.h"

namespace
{

const char* const LAYOUT_HELP[WINDOW_LAYOUT_COUNT] = {
    "Shows the 3D view alone, at the size the Resolution list chooses.",
    "Shows the 3D view with the axial, coronal and sagittal slice views beside it.",
    "Shows the axial slice view alone, large (seen from above, the front up).",
    "Shows the coronal slice view alone, large (seen from the front, the head up).",
    "Shows the sagittal slice view alone, large (seen from the side, the head up).",
};

bool SameCrop(const CropRange& a, const CropRange& b)
{
    return std::equal(a.min, a.min + 3, b.min) && std::equal(a.max, a.max + 3, b.max);
}

std::optional<SliceAxis> LayoutAxis(WindowLayout layout)
{
    switch (layout)
    {
        case WindowLayout::AxialOnly: return SliceAxis::Axial;
        case WindowLayout::CoronalOnly: return SliceAxis::Coronal;
        case WindowLayout::SagittalOnly: return SliceAxis::Sagittal;
        default: return std::nullopt;
    }
}

}  // namespace

void WindowSlices::BuildMenuItems(wxMenu* menu, std::function<void(WindowLayout)> chooseLayout)
{
    menu->AppendSeparator();
    wxMenu* layouts = new wxMenu();
    for (int i = 0; i < WINDOW_LAYOUT_COUNT; ++i)
        layouts->AppendRadioItem(ID_LAYOUT_FIRST + i, LayoutLabel(static_cast<WindowLayout>(i)),
                                 LAYOUT_HELP[i]);
    menu->AppendSubMenu(layouts, "Layout",
                        "What the view area shows: the 3D view, the slice views, or both.");
    menu->AppendCheckItem(ID_SHOW_CURSOR, "Cursor in 3D View",
                          "Shows the slice views' cursor in the 3D view as three short lines "
                          "along the axes.");
    menu->Check(ID_SHOW_CURSOR, true);
    menu->AppendCheckItem(ID_MEASURE, "Measure\tCtrl+M",
                          "Two clicks in a slice view (or two Ctrl+clicks in the 3D view) "
                          "measure the distance between them and plot the values along the "
                          "line.");
    menu->AppendCheckItem(ID_SLICE_COLOURS, "Slice Colours",
                          "Shows the slices in the transfer function's colours instead of the "
                          "grey window.");
    viewMenu = menu;
    frame->Bind(
        wxEVT_MENU,
        [chooseLayout](wxCommandEvent& event)
        { chooseLayout(static_cast<WindowLayout>(event.GetId() - ID_LAYOUT_FIRST)); },
        ID_LAYOUT_FIRST, ID_LAYOUT_LAST);
    frame->Bind(
        wxEVT_MENU,
        [this](wxCommandEvent& event)
        { renderer->ChangeSettings([&](RenderSettings& s) { s.showCursor = event.IsChecked(); }); },
        ID_SHOW_CURSOR);
    frame->Bind(
        wxEVT_MENU,
        [this](wxCommandEvent& event) { slicePanel->SetMeasureMode(event.IsChecked()); },
        ID_MEASURE);
    frame->Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&)
        {
            slicesColours.clear();
            slicePanel->SetColours(nullptr);
            ApplySliceColours();
        },
        ID_SLICE_COLOURS);
}

WindowSlices::WindowSlices(wxFrame* frame_)
    : frame(frame_)
{
}

void WindowSlices::SetViews(RendererCanvas* renderer_, SlicePanel* slicePanel_,
                            SettingsPanel* settings_, WindowFiles* files_)
{
    renderer = renderer_;
    slicePanel = slicePanel_;
    settings = settings_;
    files = files_;
    slicePanel->SetCursorListener([this](const std::array<uint32_t, 3>& s) { OnCursorMoved(s); });
    slicePanel->SetCropListener(
        [this](const CropRange& crop)
        {
            // The sliders and the 3D view follow; the next pass finds nothing new.
            settings->ApplyCropRange(crop);
            slicesCrop = renderer->Renderer().Settings().crop;
        });
    renderer->SetPickListener([this](int x, int y) { PickAt(x, y); });
    files->SetLoadListener([this] { OnDataSetLoaded(); });
}

bool WindowSlices::EnsureSlices()
{
    const std::shared_ptr<const LoadedDataSet>& loaded = files->GetDataSet();
    if (!loaded)
        return false;
    if (slicePanel->GetDataSet() == loaded)
        return !slicePanel->Source().Empty();
    bool shown = false;
    {
        // The default window looks at every sample.
        wxBusyCursor busy;
        shown = slicePanel->ShowDataSet(loaded);
    }
    if (!shown)
    {
        renderer->Renderer().SetCursor(std::nullopt);
        return false;
    }
    slicesCrop = renderer->Renderer().Settings().crop;
    slicePanel->SetCropRange(slicesCrop);
    slicesColours.clear();
    ApplySliceColours();
    OnCursorMoved(slicePanel->CursorSample());
    return true;
}

void WindowSlices::ShowLayout(WindowLayout shown)
{
    layout = shown;
    if (layout != WindowLayout::ThreeDOnly)
    {
        slicePanel->ShowOnly(LayoutAxis(layout));
        EnsureSlices();
    }
}

void WindowSlices::OnDataSetLoaded()
{
    if (layout != WindowLayout::ThreeDOnly)
        EnsureSlices();
    else if (!slicePanel->Source().Empty() || renderer->Renderer().Parts().overlay.HasCursor())
    {
        // The old data set's samples and cursor go; the new one shows when the slices do or a
        // pick needs it.
        slicePanel->Clear();
        renderer->Renderer().SetCursor(std::nullopt);
    }
}

void WindowSlices::CropChanged(const CropRange& crop)
{
    if (!slicePanel || slicePanel->Source().Empty())
        return;
    if (!SameCrop(crop, slicesCrop))
    {
        slicesCrop = crop;
        slicePanel->SetCropRange(crop);
    }
}

void WindowSlices::TransferFunctionChanged()
{
    ApplySliceColours();
}

void WindowSlices::ApplySliceColours()
{
    const float* table = renderer->Renderer().Parts().transfer.GetTable();
    if (slicePanel->Source().Empty() || !viewMenu->IsChecked(ID_SLICE_COLOURS) || !table)
        return;
    // A notice whose table is the one shown (a refused change, the classification alone)
    // leaves the slices' pictures as they are.
    if (!slicesColours.empty() &&
        std::memcmp(slicesColours.data(), table, slicesColours.size() * sizeof(float)) == 0)
        return;
    slicesColours.assign(table, table + 4 * TRANSFER_TABLE_SIZE);
    slicePanel->SetColours(table);
}

void WindowSlices::OnCursorMoved(const std::array<uint32_t, 3>& sample)
{
    const SliceSource& source = slicePanel->Source();
    if (source.Empty())
        return;
    // The sample's centre in the cube: the data set's box holds dims samples along each axis.
    const VolumeBox& box = renderer->Renderer().Parts().volume.Box();
    float p[3];
    for (int axis = 0; axis < 3; ++axis)
        p[axis] = box.min[axis] + static_cast<float>((sample[axis] + 0.5) / source.Dims()[axis]) *
                                      (box.max[axis] - box.min[axis]);
    renderer->Renderer().SetCursor(Point3(p[0], p[1], p[2]));
    frame->SetStatusText(slicePanel->CursorStatusText());
}

bool WindowSlices::PickAt(int x, int y)
{
    if (!EnsureSlices())
        return false;
    const SliceSource& source = slicePanel->Source();
    const float* table = renderer->Renderer().Parts().transfer.GetTable();
    if (!table)
        return false;
    Point3 eye;
    Vector3 ray;
    renderer->Renderer().ViewRay(x, y, &eye, &ray);

    // The ray in sample coordinates: the box's side along an axis holds dims samples.
    const VolumeBox& box = renderer->Renderer().Parts().volume.Box();
    const std::array<uint32_t, 3>& dims = source.Dims();
    const float e[3] = {eye.x, eye.y, eye.z};
    const float d[3] = {ray.x, ray.y, ray.z};
    std::array<double, 3> origin{}, direction{}, lower{}, upper{};
    const CropRange crop = ValidCropRange(renderer->Renderer().Settings().crop);
    for (int axis = 0; axis < 3; ++axis)
    {
        const double perUnit = dims[axis] / static_cast<double>(box.max[axis] - box.min[axis]);
        origin[axis] = (e[axis] - box.min[axis]) * perUnit;
        direction[axis] = d[axis] * perUnit;
        lower[axis] = crop.min[axis] * dims[axis];
        upper[axis] = crop.max[axis] * dims[axis];
    }
    // A step is the planes' spacing along the ray: the planes span the cube's depth along the
    // view (the sum of the view direction's components' sizes, each way) in planes + 1 gaps,
    // and each composites the table's opacity as made for its plane count.
    const Vector3 forward = renderer->Renderer().Parts().camera.GetForward();
    const int planes = renderer->Renderer().Settings().opacityCorrection
                           ? OPACITY_REFERENCE_PLANES
                           : renderer->Renderer().Parts().cube.GetNumberOfPlanes();
    const double spacing =
        2.0 * (std::fabs(forward.x) + std::fabs(forward.y) + std::fabs(forward.z)) / (planes + 1);
    const double rayLength =
        std::sqrt(double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2]);
    const double sampleLength = std::sqrt(
        direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    // Along the ray the planes lie 1 / cos apart, cos between the ray and the view.
    const double cosine = (d[0] * forward.x + d[1] * forward.y + d[2] * forward.z) / rayLength;
    const double step = spacing / std::max(cosine, 1e-3) * sampleLength / rayLength;
    float opacity[256];
    for (int i = 0; i < 256; ++i)
        opacity[i] = table[4 * i + 3];
    const std::optional<std::array<uint32_t, 3>> hit = FirstVisibleSampleWithin(
        source.DisplayBytes(), dims, lower, upper, origin, direction, step, opacity);
    if (!hit)
    {
        frame->SetStatusText("Nothing visible under the pointer.");
        return false;
    }
    slicePanel->SetCursorSample(*hit);
    if (slicePanel->IsMeasureMode())
        slicePanel->SetMeasureEnd(*hit);
    OnCursorMoved(*hit);
    return true;
}

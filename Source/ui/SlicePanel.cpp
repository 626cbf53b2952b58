// The slice views with one cursor, its readout and the grey window's fields.
#include "SlicePanel.h"

#include <algorithm>
#include <cmath>

#include <wx/dcbuffer.h>
#include <wx/sizer.h>


namespace
{

// Keeps the slice views, the readout and the window fields in step. ShowDataSet reads the samples
// into source and gives the views a callback that fetches slices back out of it, so source has to
// be filled before the views are set up. A cursor moved with the mouse comes in through
// OnViewCursor, goes out to the views through SetCursorSample and then to the outside listener; a
// cursor set by code does not reach that listener. A grey window, typed or dragged, goes through
// SetWindow, which also rewrites the fields.
wxString NumberText(double value, bool integer)
{
    // Six significant digits: 0.123456789 reads 0.123457 and 1234567 reads 1.23457e+06.
    return integer ? wxString::Format("%.0f", value) : wxString::Format("%.6g", value);
}

// The profile plot's size, in pixels.
const wxSize PROFILE_SIZE(200, 64);

}  // namespace

SlicePanel::SlicePanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY)
{
    for (SliceAxis axis : {SliceAxis::Axial, SliceAxis::Coronal, SliceAxis::Sagittal})
    {
        SliceView* view = new SliceView(this, axis);
        // The panel's size decides the views', not the other way round.
        view->SetMinSize(wxSize(32, 32));
        view->SetCursorListener([this](const std::array<uint32_t, 3>& s) { OnViewCursor(s); });
        view->SetMeasureListener([this](const std::array<uint32_t, 3>& s) { SetMeasureEnd(s); });
        view->SetCropListener(
            [this, view](const CropRange& crop)
            {
                for (SliceView* other : views)
                    if (other != view)
                        other->SetCropRange(crop);
                if (cropListener)
                    cropListener(crop);
            });
        views[static_cast<int>(axis)] = view;
    }

    info = new wxBoxSizer(wxVERTICAL);
    cursorText = new wxStaticText(this, wxID_ANY, "");
    cursorText->SetToolTip("The cursor's voxel in the file's own axes and its value in the "
                           "data's units. Click or drag in a slice to move it.");
    info->Add(cursorText, 0, wxALL, 4);
    auto* fields = new wxFlexGridSizer(2, 4, 4);
    windowWidthField =
        new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(90, -1), wxTE_PROCESS_ENTER);
    windowLevelField =
        new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxSize(90, -1), wxTE_PROCESS_ENTER);
    windowWidthField->SetToolTip("The range of values from black to white; Return applies it. "
                                 "Dragging with the right button across a slice sets it too.");
    windowLevelField->SetToolTip("The value shown as middle grey; Return applies it. Dragging "
                                 "with the right button up or down a slice sets it too.");
    fields->Add(new wxStaticText(this, wxID_ANY, "Window:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(windowWidthField);
    fields->Add(new wxStaticText(this, wxID_ANY, "Level:"), 0, wxALIGN_CENTER_VERTICAL);
    fields->Add(windowLevelField);
    info->Add(fields, 0, wxALL, 4);
    measureText = new wxStaticText(this, wxID_ANY, "");
    measureText->SetToolTip("The measured line's length, and the values along it from its first "
                            "end to its second.");
    info->Add(measureText, 0, wxLEFT | wxRIGHT, 4);
    profilePlot = new wxWindow(this, wxID_ANY, wxDefaultPosition, PROFILE_SIZE);
    profilePlot->SetBackgroundStyle(wxBG_STYLE_PAINT);
    profilePlot->Bind(wxEVT_PAINT,
                      [this](wxPaintEvent&)
                      {
                          wxAutoBufferedPaintDC dc(profilePlot);
                          const wxSize size = profilePlot->GetClientSize();
                          dc.SetBackground(*wxBLACK_BRUSH);
                          dc.Clear();
                          if (profile.size() < 2)
                              return;
                          const auto [low, high] =
                              std::minmax_element(profile.begin(), profile.end());
                          const double span = *high > *low ? *high - *low : 1.0;
                          std::vector<wxPoint> points;
                          for (size_t i = 0; i < profile.size(); ++i)
                              points.emplace_back(
                                  static_cast<int>(2 + i * (size.x - 4.0) / (profile.size() - 1)),
                                  static_cast<int>(size.y - 3 -
                                                   (profile[i] - *low) / span * (size.y - 6)));
                          dc.SetPen(wxPen(wxColour(80, 255, 120), 1));
                          dc.DrawLines(static_cast<int>(points.size()), points.data());
                      });
    profilePlot->Hide();
    info->Add(profilePlot, 0, wxALL, 4);
    ShowOnly(std::nullopt);
    windowWidthField->Bind(wxEVT_TEXT_ENTER, &SlicePanel::OnWindowEntered, this);
    windowLevelField->Bind(wxEVT_TEXT_ENTER, &SlicePanel::OnWindowEntered, this);
    for (SliceView* view : views)
        view->Bind(wxEVT_RIGHT_UP,
                   [this, view](wxMouseEvent& event)
                   {
                       // A right-button drag in one view sets the window of all.
                       SetWindow(view->Window());
                       event.Skip();
                   });
}

bool SlicePanel::ShowDataSet(std::shared_ptr<const LoadedDataSet> shown)
{
    if (!shown || shown->samples.Empty())
    {
        Clear();
        return false;
    }
    dataSet = std::move(shown);
    const SliceSource& source = dataSet->samples;
    const GreyWindow window = source.DefaultWindow();
    const std::array<uint32_t, 3> centre = {source.Dims()[0] / 2, source.Dims()[1] / 2,
                                            source.Dims()[2] / 2};
    const auto fetch = [shown = dataSet](const SliceFrame& frame, uint32_t slice,
                                         std::vector<float>& values)
    { shown->samples.FillSlice(frame, slice, values); };
    for (SliceView* view : views)
    {
        view->SetDataSet(source.Dims(), source.Spacing(), fetch, window);
        view->SetColours({}, nullptr);
    }
    measureFirst.reset();
    measureSecond.reset();
    UpdateMeasure();
    SetWindow(window);
    SetCursorSample(centre);
    return true;
}

void SlicePanel::Clear()
{
    dataSet.reset();
    for (SliceView* view : views)
        view->SetDataSet({0, 0, 0}, {1.0, 1.0, 1.0}, nullptr, GreyWindow());
    cursorText->SetLabel("");
    measureFirst.reset();
    measureSecond.reset();
    UpdateMeasure();
}

void SlicePanel::ShowOnly(std::optional<SliceAxis> axis)
{
    if (wxSizer* old = GetSizer())
    {
        old->Detach(info);
        for (SliceView* view : views)
            old->Detach(view);
    }
    if (axis)
    {
        // Beside the view: slices are about as high as wide, views wider than high.
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        for (SliceView* view : views)
            view->Show(view == View(*axis));
        row->Add(View(*axis), 1, wxEXPAND);
        row->Add(info, 0, wxEXPAND);
        SetSizer(row, true);
    }
    else
    {
        auto* grid = new wxGridSizer(2, 2, 2, 2);
        for (SliceView* view : views)
        {
            view->Show();
            grid->Add(view, 1, wxEXPAND);
        }
        grid->Add(info, 1, wxEXPAND);
        SetSizer(grid, true);
    }
    Layout();
}

void SlicePanel::SetCropRange(const CropRange& crop)
{
    for (SliceView* view : views)
        view->SetCropRange(crop);
}

void SlicePanel::SetMeasureMode(bool on)
{
    measuring = on;
    for (SliceView* view : views)
        view->SetMeasureMode(on);
}

void SlicePanel::SetMeasureEnd(const std::array<uint32_t, 3>& sample)
{
    if (!measureFirst || measureSecond)
    {
        measureFirst = sample;
        measureSecond.reset();
    }
    else
        measureSecond = sample;
    UpdateMeasure();
}

void SlicePanel::UpdateMeasure()
{
    profile.clear();
    measureLength = 0.0;
    wxString text;
    const SliceSource& source = Source();
    if (measureFirst && measureSecond && !source.Empty())
    {
        measureLength = SampleDistance(*measureFirst, *measureSecond, source.Spacing());
        for (const std::array<uint32_t, 3>& sample : SamplesAlongLine(*measureFirst, *measureSecond))
            profile.push_back(source.Value(sample));
        const auto [low, high] = std::minmax_element(profile.begin(), profile.end());
        const bool integer = source.IntegerValues();
        text = wxString::Format("Distance %.1f mm\nValues %s to %s", measureLength,
                                NumberText(*low, integer), NumberText(*high, integer));
    }
    else if (measureFirst)
        text = "Distance: click the second end";
    for (SliceView* view : views)
        view->SetMeasureEnds(measureFirst, measureSecond, measureLength);
    measureText->SetLabel(text);
    profilePlot->Show(profile.size() >= 2);
    profilePlot->Refresh(false);
    Layout();
}

void SlicePanel::SetColours(const float* rgbaTable)
{
    if (!rgbaTable)
    {
        for (SliceView* view : views)
            view->SetColours({}, nullptr);
        return;
    }
    std::vector<uint8_t> rgb(3 * 256);
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            rgb[3 * i + c] = static_cast<uint8_t>(
                std::lround(std::clamp(rgbaTable[4 * i + c], 0.0f, 1.0f) * 255.0f));
    for (SliceView* view : views)
        view->SetColours(rgb, [this](double value) { return Source().ByteOf(value); });
}

wxString SlicePanel::CursorStatusText() const
{
    wxString text = cursorText->GetLabel();
    text.Replace("\n", "    ");
    return text;
}

void SlicePanel::SetCursorSample(const std::array<uint32_t, 3>& sample)
{
    if (Source().Empty())
        return;
    for (SliceView* view : views)
        view->SetCursorSample(sample);
    UpdateCursorText();
}

void SlicePanel::SetWindow(const GreyWindow& window)
{
    for (SliceView* view : views)
        view->SetWindow(window);
    // ChangeValue sends no text event, unlike SetValue.
    windowWidthField->ChangeValue(NumberText(window.width, false));
    windowLevelField->ChangeValue(NumberText(window.level, false));
}

void SlicePanel::OnViewCursor(const std::array<uint32_t, 3>& sample)
{
    SetCursorSample(sample);
    if (cursorListener)
        cursorListener(sample);
}

void SlicePanel::OnWindowEntered(wxCommandEvent&)
{
    // Return in either field reads both. ToCDouble takes the period as decimal separator in any
    // locale and fails on trailing text, so "400 x" counts as a mistake.
    double width = 0.0, level = 0.0;
    if (windowWidthField->GetValue().ToCDouble(&width) &&
        windowLevelField->GetValue().ToCDouble(&level) && std::isfinite(width) && width > 0.0 &&
        std::isfinite(level))
        SetWindow({level, width});
    else
        SetWindow(views[0]->Window());  // a mistake: the fields show the window in force
}

void SlicePanel::UpdateCursorText()
{
    const SliceSource& source = Source();
    const std::array<uint32_t, 3>& sample = views[0]->CursorSample();
    const std::array<uint32_t, 3> index = source.FileIndex(sample);
    wxString text = wxString::Format("Voxel %u, %u, %u\n", index[0], index[1], index[2]);
    if (!source.FromBytes())
    {
        const std::array<double, 3> p = source.Position(sample);
        text += wxString::Format("Position %.1f, %.1f, %.1f mm (%s)\n", p[0], p[1], p[2],
                                 source.PositionFrame());
    }
    text += "Value " + NumberText(source.Value(sample), source.IntegerValues());
    const wxString unit = source.ValueUnit();
    if (!unit.empty())
        text += " " + unit;
    cursorText->SetLabel(text);
    // The text's height changes with its lines: the fields below make room.
    Layout();
}

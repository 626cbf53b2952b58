// The slice views with one cursor, its readout and the grey window's fields.
#include "SlicePanel.h"

#include <cmath>

#include <wx/sizer.h>

#include "Downsample.h"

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

}  // namespace

SlicePanel::SlicePanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY)
{
    auto* grid = new wxGridSizer(2, 2, 2, 2);
    for (SliceAxis axis : {SliceAxis::Axial, SliceAxis::Coronal, SliceAxis::Sagittal})
    {
        SliceView* view = new SliceView(this, axis);
        view->SetCursorListener([this](const std::array<uint32_t, 3>& s) { OnViewCursor(s); });
        // The enumerator's value is the index here and in View(), so the three values have to be
        // 0, 1 and 2.
        views[static_cast<int>(axis)] = view;
        grid->Add(view, 1, wxEXPAND);
    }

    auto* info = new wxBoxSizer(wxVERTICAL);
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
    grid->Add(info, 1, wxEXPAND);
    SetSizer(grid);
    windowWidthField->Bind(wxEVT_TEXT_ENTER, &SlicePanel::OnWindowEntered, this);
    windowLevelField->Bind(wxEVT_TEXT_ENTER, &SlicePanel::OnWindowEntered, this);
    // During the drag the view changes only its own window; the others follow when the button is
    // released. Skip() lets the view's own mouse handler see the release as well.
    for (SliceView* view : views)
        view->Bind(wxEVT_RIGHT_UP,
                   [this, view](wxMouseEvent& event)
                   {
                       // A right-button drag in one view sets the window of all.
                       SetWindow(view->Window());
                       event.Skip();
                   });
}

bool SlicePanel::ShowDataSet(const std::string& path, std::string* error)
{
    // Read into a local first, so that a failure leaves source, and the slices fetched from it,
    // untouched.
    SliceSource read;
    if (!ReadSliceSource(path, LoadMemoryBudget(), &read, error))
        return false;
    source = std::move(read);
    const GreyWindow window = source.DefaultWindow();
    const std::array<uint32_t, 3> centre = {source.Dims()[0] / 2, source.Dims()[1] / 2,
                                            source.Dims()[2] / 2};
    // The callback holds this panel, not the samples: it reads whatever source contains when a
    // view calls it, and SetDataSet calls it at once.
    const auto fetch = [this](const SliceFrame& frame, uint32_t slice, std::vector<float>& values)
    { source.FillSlice(frame, slice, values); };
    for (SliceView* view : views)
        view->SetDataSet(source.Dims(), source.Spacing(), fetch, window);
    // The views have this window already; the call is needed for the fields.
    SetWindow(window);
    SetCursorSample(centre);
    return true;
}

void SlicePanel::Clear()
{
    source = SliceSource();
    for (SliceView* view : views)
        view->SetDataSet({0, 0, 0}, {1.0, 1.0, 1.0}, nullptr, GreyWindow());
    cursorText->SetLabel("");
}

void SlicePanel::SetCursorSample(const std::array<uint32_t, 3>& sample)
{
    if (source.Empty())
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
    // The cursor is read back from a view, so SetCursorSample has to update the views before it
    // calls this.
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
    cursorText->SetLabel(text);
    // The text's height changes with its lines: the fields below make room.
    Layout();
}

// The main window's settings controls, made from the settings table, and what each does to the
// view.
#include "SettingsPanel.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "ApplySettings.h"
#include "HalcosaRenderer.h"
#include "SettingsTable.h"

namespace
{
// The parent window owns the label and deletes it along with itself, so callers hand the pointer
// straight to a sizer and keep no copy.
wxStaticText* NewLabel(wxWindow* parent, const wxString& text)
{
    return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0,
                            "staticText");
}

// The tick is set by code, which sends no wxEVT_CHECKBOX, so the renderer hears nothing of it. A
// starting tick therefore has to match the state the renderer starts in.
wxCheckBox* NewCheckBox(wxWindow* parent, wxWindowID id, const wxString& label, bool checked,
                        const wxString& tooltip)
{
    wxCheckBox* box = new wxCheckBox(parent, id, label, wxDefaultPosition, wxDefaultSize, 0,
                                     wxDefaultValidator, "check");
    box->SetValue(checked);
    box->SetToolTip(tooltip);
    return box;
}

// Wide enough for the widest text the field shows ("-0.894427", as ShowLightDirection writes
// it) with the toolkit's own padding around it; with a digit's room to spare, since a field not
// yet shown measures its padding smaller than it turns out on the screen.
wxTextCtrl* NewLightField(wxWindow* parent, const wxString& value, const wxString& tooltip)
{
    wxTextCtrl* field = new wxTextCtrl(parent, wxID_ANY, value, wxDefaultPosition, wxDefaultSize, 0,
                                       wxDefaultValidator, "text");
    const wxSize size = field->GetSizeFromTextSize(field->GetTextExtent("-00.000000"));
    field->SetInitialSize(wxSize(size.x, -1));
    field->SetToolTip(tooltip);
    return field;
}
// The rows shown in the settings box's grid of switches and swatches, in the grid's order.
std::vector<const SettingRow*> GridRows()
{
    std::vector<const SettingRow*> rows;
    for (const SettingRow& row : SettingsTable())
        if (row.gridCell >= 0)
            rows.push_back(&row);
    std::sort(rows.begin(), rows.end(),
              [](const SettingRow* a, const SettingRow* b) { return a->gridCell < b->gridCell; });
    return rows;
}

const SettingRow& Row(const char* name)
{
    return *FindSetting(name);
}

// The row of the swatch at `index` (see SettingsPanel::GetColorBox).
const SettingRow& ColourRow(int index)
{
    for (const SettingRow* row : GridRows())
        if (row->type == SettingType::Colour && index-- == 0)
            return *row;
    return Row("background");
}

bool SameDirection(const Vector3& a, const Vector3& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace

RenderSettings WindowStartSettings(HalcosaRenderer& renderer)
{
    RenderSettings start;
    start.planes = 1;
    start.highPrecision = renderer.Capabilities().highPrecision;
    start.showOrientation = true;
    return start;
}

double ParseLightComponent(const wxString& text)
{
    double value = 0.0;
    if (!text.ToDouble(&value) || !std::isfinite(value))
        return 0.0;
    return value;
}

SettingsPanel::SettingsPanel(wxWindow* frame_, HalcosaRenderer* renderer_)
    : frame(frame_),
      renderer(renderer_),
      current(WindowStartSettings(*renderer_)),
      lightControls(frame_)
{
    // The overlays are the View menu's; the panel's value follows what the view has.
    current.showOrientation = renderer->Parts().overlay.GetShowOrientation();
    current.showScaleBar = renderer->Parts().overlay.GetShowScaleBar();
    // Bound on the top-level window, which the controls' events reach from any window that
    // holds them, so that events sent to the frame itself reach the handlers as well.
    wxWindow* top = wxGetTopLevelParent(frame);
    for (wxEventType type :
         {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
          wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
          wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
        top->Bind(wxEventTypeTag<wxScrollEvent>(type), &SettingsPanel::OnPlanesScroll, this,
                  ID_PLANES);
    for (const SettingRow* row : GridRows())
        if (row->type == SettingType::Switch)
            top->Bind(wxEVT_CHECKBOX, &SettingsPanel::OnSwitch, this, row->controlId);
    top->Bind(wxEVT_CHOICE, &SettingsPanel::OnShadowQuality, this, ID_SHADOW_QUALITY);
    top->Bind(wxEVT_COMBOBOX, &SettingsPanel::OnResolution, this, ID_RESOLUTION);
    top->Bind(wxEVT_UPDATE_UI, &SettingsPanel::OnUpdatePreIntegration, this, ID_PRE_INTEGRATION);
    top->Bind(wxEVT_BUTTON, &SettingsPanel::OnResetCrop, this, ID_RESET_CROP);
    top->Bind(wxEVT_BUTTON, &SettingsPanel::OnSetLight, this, ID_SET_LIGHT);
    top->Bind(wxEVT_BUTTON, &SettingsPanel::OnResetLight, this, ID_RESET_LIGHT);
    top->Bind(wxEVT_SLIDER, &SettingsPanel::OnCropSlider, this, ID_CROP_FIRST, ID_CROP_LAST);
    top->Bind(wxEVT_TEXT, &SettingsPanel::OnLightField, this, ID_LIGHT_FIELD_FIRST,
              ID_LIGHT_FIELD_LAST);
}

// Fills two grid cells, the label and then the box. The panel becomes the box's listener, and
// OnColorChanged later recognises the box by its pointer, so the caller has to store the result in
// the matching member.
ColorBox* SettingsPanel::AddSwatch(wxGridSizer* grid, const char* label, wxWindowID id,
                                   const Color& color, const char* tooltip)
{
    grid->Add(NewLabel(frame, label), 0, wxALIGN_RIGHT, 0);
    ColorBox* box = new ColorBox(frame, id, color);
    box->SetListener(this);
    box->SetToolTip(tooltip);
    grid->Add(box, 0, 0, 0);
    return box;
}

void SettingsPanel::BuildSettings(wxStaticBoxSizer* settingsSizer)
{
    // Resolution
    const SettingRow& resolutionRow = Row("resolution");
    const wxString resolutions[] = {"320x240", "640x480", "800x600", "1024x768"};
    wxComboBox* resolution =
        new wxComboBox(frame, ID_RESOLUTION, "Resolution", wxDefaultPosition, wxDefaultSize, 4,
                       resolutions, wxCB_READONLY | wxCB_DROPDOWN, wxDefaultValidator, "comboBox");
    resolution->SetSelection(1);
    resolution->SetToolTip(resolutionRow.tooltip);
    wxBoxSizer* resolutionSizer = new wxBoxSizer(wxHORIZONTAL);
    resolutionSizer->Add(NewLabel(frame, resolutionRow.label), 0, wxALIGN_CENTER | wxBOTTOM, 4);
    resolutionSizer->Add(resolution, 0, 0, 0);
    const SettingRow& qualityRow = Row("shadowQuality");
    const wxString qualities[] = {"Half", "Full"};
    wxChoice* quality =
        new wxChoice(frame, ID_SHADOW_QUALITY, wxDefaultPosition, wxDefaultSize, 2, qualities);
    quality->SetSelection(current.shadowQuality == ShadowQuality::Full ? 1 : 0);
    quality->SetToolTip(qualityRow.tooltip);
    // Beside the resolution, which is the view's size too: a list in the grid below would make
    // every cell of the grid as tall, and a row of its own the settings column taller.
    resolutionSizer->AddSpacer(4);
    resolutionSizer->Add(NewLabel(frame, qualityRow.label), 0, wxALIGN_CENTER | wxBOTTOM, 4);
    resolutionSizer->AddSpacer(2);
    resolutionSizer->Add(quality, 0, 0, 0);
    settingsSizer->Add(resolutionSizer, 0, wxBOTTOM, 5);

    // Drawing switches and colours, in the table's places; a place no row takes stays empty
    // (the swatches, a label and a box each, start on a row of their own).
    wxGridSizer* grid = new wxGridSizer(2, 0, 0);
    int cell = 0;
    int colours = 0;
    for (const SettingRow* row : GridRows())
    {
        for (; cell < row->gridCell; ++cell)
            grid->AddSpacer(0);
        ++cell;
        if (row->type == SettingType::Colour)
            colorBoxes[colours++] = AddSwatch(grid, row->label, row->controlId,
                                              SettingField<Color>(*row, current), row->tooltip);
        else
            grid->Add(NewCheckBox(frame, row->controlId, row->label, SwitchShown(*row, current),
                                  row->tooltip),
                      0, 0, 0);
    }
    settingsSizer->Add(grid, 0, wxALIGN_CENTER, 0);
    settingsSizer->AddSpacer(10);
    UpdateAvailability();

    // Light direction
    settingsSizer->Add(NewLabel(frame, Row("lightDirection").label), 0, wxALIGN_CENTER | wxBOTTOM,
                       5);
    lightXText = NewLightField(frame, "0.0", "Set the x component of the light direction vector.");
    lightYText = NewLightField(frame, "0.0", "Set the y component of the light direction vector.");
    lightZText = NewLightField(frame, "1.0", "Set the z component of the light direction vector.");
    wxBoxSizer* lightRow = new wxBoxSizer(wxHORIZONTAL);
    lightRow->Add(NewLabel(frame, "X:"), 0, wxALIGN_CENTER_VERTICAL, 0);
    lightRow->Add(lightXText, 0, 0, 0);
    lightRow->AddSpacer(10);
    lightRow->Add(NewLabel(frame, "Y:"), 0, wxALIGN_CENTER_VERTICAL, 0);
    lightRow->Add(lightYText, 0, 0, 0);
    lightRow->AddSpacer(10);
    lightRow->Add(NewLabel(frame, "Z:"), 0, wxALIGN_CENTER_VERTICAL, 0);
    lightRow->Add(lightZText, 0, 0, 0);
    settingsSizer->Add(lightRow, 0, wxALIGN_CENTER, 0);

    wxButton* resetLight = new wxButton(frame, ID_RESET_LIGHT, "Reset", wxDefaultPosition,
                                        wxDefaultSize, wxBU_EXACTFIT, wxDefaultValidator, "button");
    resetLight->SetToolTip("Resets the light direction to its default setting.");
    wxButton* setLight = new wxButton(frame, ID_SET_LIGHT, "Set", wxDefaultPosition, wxDefaultSize,
                                      wxBU_EXACTFIT, wxDefaultValidator, "button");
    setLight->SetToolTip("Sets the light direction.");
    wxBoxSizer* lightButtons = new wxBoxSizer(wxHORIZONTAL);
    lightButtons->Add(resetLight, 0, 0, 0);
    lightButtons->AddSpacer(5);
    lightButtons->Add(setLight, 0, 0, 0);
    settingsSizer->Add(lightButtons, 0, wxALIGN_CENTER | wxTOP, 4);
    lightControls.Build(settingsSizer, current.light);
    settingsSizer->AddSpacer(10);

    // Slicing planes
    const SettingRow& planesRow = Row("planes");
    settingsSizer->Add(NewLabel(frame, planesRow.label), 0, wxALIGN_CENTER, 0);
    wxSlider* planes =
        new wxSlider(frame, ID_PLANES, current.planes, static_cast<int>(planesRow.low),
                     static_cast<int>(planesRow.high), wxDefaultPosition, wxSize(230, -1),
                     wxSL_HORIZONTAL | wxSL_AUTOTICKS | wxSL_LABELS, wxDefaultValidator, "slider");
    planes->SetToolTip(planesRow.tooltip);
    settingsSizer->Add(planes, 0, wxALIGN_CENTER, 0);
}

void SettingsPanel::Apply(const RenderSettings& wanted, const SettingRow* told)
{
    RenderSettings after = wanted;
    const RenderSettings known = current;
    current.showOrientation = renderer->Parts().overlay.GetShowOrientation();
    current.showScaleBar = renderer->Parts().overlay.GetShowScaleBar();
    current.showCursor = renderer->Parts().overlay.GetShowCursor();
    current.planes = renderer->Parts().cube.GetNumberOfPlanes();
    const auto keep = [&](auto RenderSettings::*field)
    {
        if (after.*field == known.*field)
            after.*field = current.*field;
    };
    keep(&RenderSettings::showOrientation);
    keep(&RenderSettings::showScaleBar);
    keep(&RenderSettings::showCursor);
    keep(&RenderSettings::planes);
    after.planes = std::clamp(after.planes, 1, MAX_PLANES);
    const RenderSettings before = current;
    // High Precision stays unticked where the driver greys it out (no offscreen buffers).
    if (!renderer->Capabilities().highPrecision)
        after.highPrecision = before.highPrecision;
    after.crop = ValidCropRange(after.crop);
    ApplyRenderSettings(renderer, before, &after, told);
    current = after;
    ShowSettings(before);
    if (changeListener)
        changeListener(current);
}

void SettingsPanel::ShowSettings(const RenderSettings& before)
{
    for (const SettingRow* row : GridRows())
        if (row->type == SettingType::Switch)
            if (auto* box = dynamic_cast<wxCheckBox*>(frame->FindWindow(row->controlId)))
                box->SetValue(SwitchShown(*row, current));
    for (int i = 0; i < COLOR_COUNT; ++i)
        if (colorBoxes[i] && !SameSetting(ColourRow(i), before, current))
            colorBoxes[i]->SetColor(SettingField<Color>(ColourRow(i), current));
    if (auto* quality = dynamic_cast<wxChoice*>(frame->FindWindow(ID_SHADOW_QUALITY)))
        quality->SetSelection(current.shadowQuality == ShadowQuality::Full ? 1 : 0);
    if (auto* slider = dynamic_cast<wxSlider*>(frame->FindWindow(ID_PLANES)))
        slider->SetValue(current.planes);
    // Text fields are shown anew only when their values changed: a field being typed into keeps
    // the text as typed, and a direction the box has not changed keeps its text.
    if (!editingLightField && (before.light.ambient != current.light.ambient ||
                               before.light.diffuse != current.light.diffuse ||
                               before.light.specular != current.light.specular ||
                               before.light.shininess != current.light.shininess))
        lightControls.Show(current.light);
    if (!SameDirection(before.light.direction, current.light.direction) && lightXText)
        ShowLightDirection();
    if (!EqualCrops(before.crop, current.crop))
        ShowCrop();
    UpdateAvailability();
}

FeatureAvailability SettingsPanel::Availability() const
{
    RendererCapabilities caps;
    caps.highPrecision = renderer->Capabilities().highPrecision;
    caps.framebuffers = renderer->Capabilities().framebuffers;
    return AvailableFeatures(current, caps, renderer->Parts().classified);
}

void SettingsPanel::UpdateAvailability()
{
    const FeatureAvailability available = Availability();
    const struct
    {
        int id;
        bool enabled;
    } controls[] = {{ID_HIGH_PRECISION, available.highPrecision},
                    {ID_SHADOWS, available.shadows},
                    {ID_SOFT_SHADOWS, available.softShadows},
                    {ID_SHADOW_QUALITY, available.shadowQuality}};
    for (const auto& control : controls)
        if (wxWindow* window = frame->FindWindow(control.id))
            window->Enable(control.enabled);
}

void SettingsPanel::OnUpdatePreIntegration(wxUpdateUIEvent& event)
{
    // The classification changes with the transfer function, which tells the view, not the
    // panel: asked whenever the toolkit updates the controls.
    event.Enable(Availability().preIntegration);
}

void SettingsPanel::OnPlanesScroll(wxScrollEvent& event)
{
    ApplyPlanes(event.GetPosition());
}

void SettingsPanel::OnSwitch(wxCommandEvent& event)
{
    const SettingRow* row = FindSettingByControl(event.GetId());
    if (!row)
        return;
    RenderSettings wanted = current;
    // "Detach Camera" toggles the view's planes at each event, whatever the box says.
    if (&SettingField<bool>(*row, wanted) == &wanted.planesFollowCamera)
        wanted.planesFollowCamera = !current.planesFollowCamera;
    else
        SetSwitchShown(*row, event.IsChecked(), &wanted);
    Apply(wanted, row);
}

void SettingsPanel::OnShadowQuality(wxCommandEvent& event)
{
    RenderSettings wanted = current;
    wanted.shadowQuality = event.GetSelection() == 1 ? ShadowQuality::Full : ShadowQuality::Half;
    Apply(wanted, &Row("shadowQuality"));
}

void SettingsPanel::OnResolution(wxCommandEvent& event)
{
    if (resolutionListener)
        resolutionListener(event.GetSelection());
}

void SettingsPanel::ApplyResolution(int index)
{
    auto* resolution = dynamic_cast<wxComboBox*>(frame->FindWindow(ID_RESOLUTION));
    if (!resolution || resolution->GetSelection() == index)
        return;
    resolution->SetSelection(index);
    if (resolutionListener)
        resolutionListener(index);
}
void SettingsPanel::BuildCropSection(wxSizer* column)
{
    wxStaticBox* box =
        new wxStaticBox(frame, wxID_ANY, "Crop", wxDefaultPosition, wxDefaultSize, 0, "groupBox");
    wxStaticBoxSizer* cropSizer = new wxStaticBoxSizer(box, wxVERTICAL);
    wxFlexGridSizer* grid = new wxFlexGridSizer(3, 2, 4);
    const char* const axes[] = {"x", "y", "z"};
    for (int axis = 0; axis < 3; ++axis)
    {
        grid->Add(NewLabel(frame, wxString(axes[axis]).Upper()), 0, wxALIGN_CENTER_VERTICAL, 0);
        for (int end = 0; end < 2; ++end)
        {
            wxSlider* slider =
                new wxSlider(frame, ID_CROP_FIRST + 2 * axis + end, end == 0 ? 0 : 100, 0, 100,
                             wxDefaultPosition, wxSize(110, -1), wxSL_HORIZONTAL | wxSL_VALUE_LABEL,
                             wxDefaultValidator, "slider");
            slider->SetToolTip(wxString::Format(
                "The %s end of the part of the data set drawn along %s, in percent of its size.",
                end == 0 ? "lower" : "upper", axes[axis]));
            grid->Add(slider, 0, 0, 0);
        }
    }
    cropSizer->Add(grid, 0, wxALIGN_CENTER, 0);
    wxButton* reset = new wxButton(frame, ID_RESET_CROP, "Reset", wxDefaultPosition, wxDefaultSize,
                                   0, wxDefaultValidator, "button");
    reset->SetToolTip("Draw the whole data set again.");
    cropSizer->Add(reset, 0, wxALIGN_CENTER | wxTOP, 4);
    column->Add(cropSizer, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 5);
}

void SettingsPanel::ShowCrop()
{
    for (int axis = 0; axis < 3; ++axis)
        for (int end = 0; end < 2; ++end)
            if (auto* slider =
                    dynamic_cast<wxSlider*>(frame->FindWindow(ID_CROP_FIRST + 2 * axis + end)))
                slider->SetValue(static_cast<int>(std::lround(
                    100.0f * (end == 0 ? current.crop.min[axis] : current.crop.max[axis]))));
}

void SettingsPanel::ApplyCropRange(const CropRange& crop)
{
    RenderSettings wanted = current;
    wanted.crop = ValidCropRange(crop);
    ShowCropOf(wanted.crop);
    if (EqualCrops(wanted.crop, current.crop))
        // Nothing to change: the view is told all the same, so that the box's outline shows.
        ApplyRenderSettings(renderer, current, &current, &Row("crop"));
    else
        Apply(wanted);
}

void SettingsPanel::ShowCropOf(const CropRange& crop)
{
    const CropRange shown = current.crop;
    current.crop = crop;
    ShowCrop();
    current.crop = shown;
}

void SettingsPanel::OnCropSlider(wxCommandEvent& event)
{
    const int index = event.GetId() - ID_CROP_FIRST;
    const int axis = index / 2;
    wxSlider* sliders[6] = {};
    for (int i = 0; i < 6; ++i)
        sliders[i] = dynamic_cast<wxSlider*>(frame->FindWindow(ID_CROP_FIRST + i));
    if (std::find(std::begin(sliders), std::end(sliders), nullptr) != std::end(sliders))
        return;
    // The other end of the moved one's axis follows it rather than cross it.
    wxSlider* lower = sliders[2 * axis];
    wxSlider* upper = sliders[2 * axis + 1];
    if (lower->GetValue() > upper->GetValue())
    {
        if (index % 2 == 0)
            upper->SetValue(lower->GetValue());
        else
            lower->SetValue(upper->GetValue());
    }
    RenderSettings wanted = current;
    for (int a = 0; a < 3; ++a)
    {
        wanted.crop.min[a] = static_cast<float>(sliders[2 * a]->GetValue()) / 100.0f;
        wanted.crop.max[a] = static_cast<float>(sliders[2 * a + 1]->GetValue()) / 100.0f;
    }
    // Each step of a slider counts as input for the view, even one that ends where it began.
    if (EqualCrops(ValidCropRange(wanted.crop), current.crop))
        ApplyRenderSettings(renderer, current, &current, &Row("crop"));
    else
        Apply(wanted);
}

void SettingsPanel::OnResetCrop(wxCommandEvent&)
{
    // Going through ApplyCropRange puts the sliders back along with the renderer.
    ApplyCropRange(CropRange());
}

void SettingsPanel::ShowLightDirection()
{
    const Vector3& direction = current.light.direction;
    lightXText->SetValue(wxString::Format("%f", direction.x));
    lightYText->SetValue(wxString::Format("%f", direction.y));
    lightZText->SetValue(wxString::Format("%f", direction.z));
}

void SettingsPanel::OnResetLight(wxCommandEvent&)
{
    ApplyLightDirection(Vector3(0.0f, 0.0f, 1.0f));
}

void SettingsPanel::OnSetLight(wxCommandEvent&)
{
    const double x = ParseLightComponent(lightXText->GetLineText(0));
    const double y = ParseLightComponent(lightYText->GetLineText(0));
    const double z = ParseLightComponent(lightZText->GetLineText(0));
    const Vector3 v(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    const float length = Length(v);
    if (length == 0.0f)
    {
        ShowLightDirection();
        return;
    }
    if (std::isfinite(length))
    {
        ApplyLightDirection(v / length);
        return;
    }
    // Components beyond single precision: normalise in double so the light keeps its direction
    // instead of turning into infinities or zeros. Scaled by the largest component first, since
    // squares of numbers above about 1e154 overflow even in double.
    const double largest = std::max({std::fabs(x), std::fabs(y), std::fabs(z)});
    const double sx = x / largest, sy = y / largest, sz = z / largest;
    const double l = std::sqrt(sx * sx + sy * sy + sz * sz);
    ApplyLightDirection(Vector3(static_cast<float>(sx / l), static_cast<float>(sy / l),
                                static_cast<float>(sz / l)));
}

void SettingsPanel::OnLightField(wxCommandEvent&)
{
    RenderSettings wanted = current;
    wanted.light = lightControls.FromFields(current.light);
    editingLightField = true;
    Apply(wanted);
    editingLightField = false;
}

void SettingsPanel::OnColorChanged(const ColorBox* box, const Color& color)
{
    for (int i = 0; i < COLOR_COUNT; ++i)
        if (colorBoxes[i] == box)
            ApplyColor(colorBoxes[i], color);
}

void SettingsPanel::ApplyCheckBox(int id, bool value)
{
    const SettingRow* row = FindSettingByControl(id);
    if (!row || row->type != SettingType::Switch)
        return;
    RenderSettings wanted = current;
    SetSwitchShown(*row, value, &wanted);
    Apply(wanted);
}

void SettingsPanel::ApplyPlanes(int planes)
{
    RenderSettings wanted = current;
    wanted.planes = planes;
    Apply(wanted, &Row("planes"));
}

void SettingsPanel::ApplyColor(ColorBox* box, const Color& color)
{
    for (int i = 0; i < COLOR_COUNT; ++i)
        if (colorBoxes[i] == box)
        {
            RenderSettings wanted = current;
            SettingField<Color>(ColourRow(i), wanted) = color;
            box->SetColor(color);
            Apply(wanted, &ColourRow(i));
        }
}

void SettingsPanel::ApplyLightDirection(const Vector3& direction)
{
    RenderSettings wanted = current;
    wanted.light.direction = direction;
    Apply(wanted, &Row("lightDirection"));
    ShowLightDirection();
}

void SettingsPanel::ApplyLight(const LightSettings& light, bool smoothGradients)
{
    RenderSettings wanted = current;
    const Vector3 direction = wanted.light.direction;
    wanted.light = light;
    wanted.light.direction = direction;
    wanted.smoothGradients = smoothGradients;
    Apply(wanted);
}

void SettingsPanel::ShowFirstDataSet()
{
    // As the window shows them.
    auto* useTexture = dynamic_cast<wxCheckBox*>(frame->FindWindow(ID_USE_TEXTURE));
    auto* planes = dynamic_cast<wxSlider*>(frame->FindWindow(ID_PLANES));
    if (!useTexture || !planes || useTexture->GetValue() || planes->GetValue() != 1)
        return;
    RenderSettings wanted = current;
    wanted.useTexture = true;
    wanted.planes = RenderSettings().planes;
    Apply(wanted);
}

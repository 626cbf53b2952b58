// The main window's settings controls and what each does to the view.
#include "SettingsPanel.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "HalcosaRenderer.h"

namespace
{
wxStaticText* NewLabel(wxWindow* parent, const wxString& text)
{
    return new wxStaticText(parent, wxID_ANY, text, wxDefaultPosition, wxDefaultSize, 0,
                            "staticText");
}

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
}  // namespace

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
      lightControls(frame_, renderer_)
{
    // Bound on the top-level window, which the controls' events reach from any window that
    // holds them, so that events sent to the frame itself reach the handlers as well.
    wxWindow* top = wxGetTopLevelParent(frame);
    for (wxEventType type :
         {wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
          wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_THUMBTRACK,
          wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED})
        top->Bind(wxEventTypeTag<wxScrollEvent>(type), &SettingsPanel::OnPlanesScroll, this,
                  ID_PLANES);
    const struct
    {
        int id;
        void (SettingsPanel::*handler)(wxCommandEvent&);
    } checkBoxes[] = {{ID_DRAW_CUBE, &SettingsPanel::OnDrawCube},
                      {ID_DRAW_OUTLINE, &SettingsPanel::OnDrawOutline},
                      {ID_DRAW_PLANES, &SettingsPanel::OnDrawPlanes},
                      {ID_USE_TEXTURE, &SettingsPanel::OnUseTexture},
                      {ID_DETACH_CAMERA, &SettingsPanel::OnDetachCamera},
                      {ID_OPACITY_CORRECTION, &SettingsPanel::OnOpacityCorrection},
                      {ID_FAST_INTERACTION, &SettingsPanel::OnFastInteraction},
                      {ID_HIGH_PRECISION, &SettingsPanel::OnHighPrecision},
                      {ID_PRE_INTEGRATION, &SettingsPanel::OnPreIntegration},
                      {ID_JITTER, &SettingsPanel::OnJitter},
                      {ID_SHADOWS, &SettingsPanel::OnShadows},
                      {ID_SOFT_SHADOWS, &SettingsPanel::OnSoftShadows}};
    for (const auto& box : checkBoxes)
        top->Bind(wxEVT_CHECKBOX, box.handler, this, box.id);
    top->Bind(wxEVT_CHOICE, &SettingsPanel::OnShadowQuality, this, ID_SHADOW_QUALITY);
    top->Bind(wxEVT_BUTTON, &SettingsPanel::OnResetCrop, this, ID_RESET_CROP);
    top->Bind(wxEVT_BUTTON, &SettingsPanel::OnSetLight, this, ID_SET_LIGHT);
    top->Bind(wxEVT_BUTTON, &SettingsPanel::OnResetLight, this, ID_RESET_LIGHT);
    top->Bind(wxEVT_SLIDER, &SettingsPanel::OnCropSlider, this, ID_CROP_FIRST, ID_CROP_LAST);
}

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
    const wxString resolutions[] = {"320x240", "640x480", "800x600", "1024x768"};
    wxComboBox* resolution =
        new wxComboBox(frame, ID_RESOLUTION, "Resolution", wxDefaultPosition, wxDefaultSize, 4,
                       resolutions, wxCB_READONLY | wxCB_DROPDOWN, wxDefaultValidator, "comboBox");
    resolution->SetSelection(1);
    resolution->SetToolTip("Select the resolution of the volume renderer.");
    wxBoxSizer* resolutionRow = new wxBoxSizer(wxHORIZONTAL);
    resolutionRow->Add(NewLabel(frame, "Resolution: "), 0, wxALIGN_CENTER | wxBOTTOM, 4);
    resolutionRow->Add(resolution, 0, 0, 0);
    const wxString qualities[] = {"Half", "Full"};
    wxChoice* quality =
        new wxChoice(frame, ID_SHADOW_QUALITY, wxDefaultPosition, wxDefaultSize, 2, qualities);
    quality->SetSelection(0);
    quality->SetToolTip("Sets the shadows' resolution to half or the full size of the view "
                        "(full is sharper and slower; needs Shadows).");
    // Beside the resolution, which is the view's size too: a list in the grid below would make
    // every cell of the grid as tall, and a row of its own the settings column taller.
    resolutionRow->AddSpacer(4);
    resolutionRow->Add(NewLabel(frame, "Shadow Quality:"), 0, wxALIGN_CENTER | wxBOTTOM, 4);
    resolutionRow->AddSpacer(2);
    resolutionRow->Add(quality, 0, 0, 0);
    settingsSizer->Add(resolutionRow, 0, wxBOTTOM, 5);

    // Drawing switches and colours
    wxGridSizer* grid = new wxGridSizer(2, 0, 0);
    grid->Add(NewCheckBox(frame, ID_DRAW_CUBE, "Draw Cube", false,
                          "Enable/Diable drawing the faces of the bonding cube."),
              0, 0, 0);
    grid->Add(NewCheckBox(frame, ID_DRAW_OUTLINE, "Draw Outline", true,
                          "Enable/Diable drawing the outline of the bonding cube."),
              0, 0, 0);
    grid->Add(NewCheckBox(frame, ID_DRAW_PLANES, "Draw Planes", true,
                          "Enable/Diable drawing the volume slicing planes."),
              0, 0, 0);
    grid->Add(NewCheckBox(frame, ID_USE_TEXTURE, "Use Texture", false,
                          "Enable/Diable display of the loaded data set."),
              0, 0, 0);
    grid->Add(NewCheckBox(frame, ID_DETACH_CAMERA, "Detach Camera", false,
                          "Detach/Attach slicing planes to the viewing direction of the camera."),
              0, 0, 0);
    grid->Add(NewCheckBox(frame, ID_REAL_TIME, "Real-Time", true,
                          "Disable to only render the volume data set when something changes."),
              0, 0, 0);
    grid->Add(NewCheckBox(frame, ID_OPACITY_CORRECTION, "Opacity Correction", false,
                          "Keeps the look of the volume the same at any number of planes by "
                          "adjusting the opacities to the planes drawn."),
              0, 0, 0);
    grid->Add(NewCheckBox(frame, ID_FAST_INTERACTION, "Fast Interaction", true,
                          "Draws fewer planes while you turn, zoom or edit the transfer function, "
                          "and the full picture as soon as you stop."),
              0, 0, 0);
    // Where the driver has no offscreen buffer, the box stays unticked and cannot be ticked.
    wxCheckBox* highPrecision =
        NewCheckBox(frame, ID_HIGH_PRECISION, "High Precision", renderer->Settings().highPrecision,
                    "Blends the planes in a more precise picture, so that many faint planes add "
                    "up without bands or darkening (untick for a little more speed).");
    highPrecision->Enable(renderer->Capabilities().highPrecision);
    grid->Add(highPrecision, 0, 0, 0);
    grid->Add(NewCheckBox(frame, ID_PRE_INTEGRATION, "Pre-Integration", false,
                          "Colours each plane by the data values over the whole slab around it, "
                          "which removes rings where the transfer function changes sharply "
                          "(slower)."),
              0, 0, 0);
    grid->Add(NewCheckBox(frame, ID_JITTER, "Jitter", JITTER_DEFAULT,
                          "Shifts each pixel's samples by a small fixed amount along the view, "
                          "which turns the rings of the planes into a fine grain."),
              0, 0, 0);
    grid->Add(NewCheckBox(frame, ID_SHADOWS, "Shadows", false,
                          "Lets the volume cast shadows from the light, which shows what lies in "
                          "front of what (slower; not while the planes are detached from the "
                          "camera, nor where the graphics driver has no offscreen buffers)."),
              0, 0, 0);
    grid->Add(NewCheckBox(frame, ID_SOFT_SHADOWS, "Soft Shadows", false,
                          "Softens the shadows' edges and lets the light scatter forward a little "
                          "(slower; needs Shadows)."),
              0, 0, 0);
    // The swatches below take a label and a box each: they start on a row of their own.
    grid->AddSpacer(0);
    lightControls.AddSwitches(grid);
    backgroundColorBox =
        AddSwatch(grid, "Backgound Color   ", ID_BACKGROUND_COLOR, Color(0.0f, 0.0f, 0.0f),
                  "Set the background color of the volume renderer.");
    cubeColorBox = AddSwatch(grid, "Cube Color   ", ID_CUBE_COLOR, Color(0.0f, 0.0f, 1.0f),
                             "Set the color of the bounding cube faces.");
    outlineColorBox = AddSwatch(grid, "Outline Color   ", ID_OUTLINE_COLOR, Color(0.0f, 0.0f, 1.0f),
                                "Set the color of the bounding cube outline.");
    planeColorBox = AddSwatch(grid, "Plane Color   ", ID_PLANE_COLOR, Color(0.5f, 0.5f, 0.5f),
                              "Set the color of the slicing planes.");
    lightColorBox =
        AddSwatch(grid, "Light Color   ", ID_LIGHT_COLOR, Color(1.0f, 1.0f, 1.0f),
                  "Set the color of the directional light used by the volume renderer.");
    ColorBox* const boxes[] = {backgroundColorBox, cubeColorBox, outlineColorBox, planeColorBox,
                               lightColorBox};
    std::copy(std::begin(boxes), std::end(boxes), colorBoxes);
    settingsSizer->Add(grid, 0, wxALIGN_CENTER, 0);
    settingsSizer->AddSpacer(10);
    UpdateShadowControls();

    // Light direction
    settingsSizer->Add(NewLabel(frame, "Light Direction"), 0, wxALIGN_CENTER | wxBOTTOM, 5);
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
    lightControls.Build(settingsSizer);
    settingsSizer->AddSpacer(10);

    // Slicing planes
    settingsSizer->Add(NewLabel(frame, "Planes"), 0, wxALIGN_CENTER, 0);
    wxSlider* planes =
        new wxSlider(frame, ID_PLANES, 1, 1, 512, wxDefaultPosition, wxSize(230, -1),
                     wxSL_HORIZONTAL | wxSL_AUTOTICKS | wxSL_LABELS, wxDefaultValidator, "slider");
    planes->SetToolTip("Sets the number of slicing planes.");
    settingsSizer->Add(planes, 0, wxALIGN_CENTER, 0);
}

void SettingsPanel::OnPlanesScroll(wxScrollEvent& event)
{
    renderer->SetNumberOfPlanes(event.GetPosition());
}

void SettingsPanel::OnDrawCube(wxCommandEvent& event)
{
    renderer->SetDrawFaces(event.IsChecked());
}

void SettingsPanel::OnDrawOutline(wxCommandEvent& event)
{
    renderer->SetDrawOutline(event.IsChecked());
}

void SettingsPanel::OnDrawPlanes(wxCommandEvent& event)
{
    renderer->SetDrawPlanes(event.IsChecked());
}

void SettingsPanel::OnUseTexture(wxCommandEvent& event)
{
    renderer->SetUseTexture(event.IsChecked());
}

void SettingsPanel::OnDetachCamera(wxCommandEvent&)
{
    renderer->TogglePlanesFollowCamera();
    UpdateShadowControls();
}

void SettingsPanel::OnOpacityCorrection(wxCommandEvent& event)
{
    renderer->SetOpacityCorrection(event.IsChecked());
}

void SettingsPanel::OnFastInteraction(wxCommandEvent& event)
{
    renderer->SetFastInteraction(event.IsChecked());
}

void SettingsPanel::OnHighPrecision(wxCommandEvent& event)
{
    renderer->SetHighPrecision(event.IsChecked());
}

void SettingsPanel::OnPreIntegration(wxCommandEvent& event)
{
    renderer->SetPreIntegration(event.IsChecked());
}

void SettingsPanel::OnJitter(wxCommandEvent& event)
{
    renderer->SetJitter(event.IsChecked());
}

void SettingsPanel::OnShadows(wxCommandEvent& event)
{
    renderer->SetShadows(event.IsChecked());
    UpdateShadowControls();
}

void SettingsPanel::OnSoftShadows(wxCommandEvent& event)
{
    renderer->SetSoftShadows(event.IsChecked());
}

void SettingsPanel::OnShadowQuality(wxCommandEvent& event)
{
    renderer->SetShadowQuality(event.GetSelection() == 1 ? ShadowQuality::Full
                                                         : ShadowQuality::Half);
}

void SettingsPanel::UpdateShadowControls()
{
    auto* shadows = dynamic_cast<wxCheckBox*>(frame->FindWindow(ID_SHADOWS));
    if (!shadows)
        return;
    shadows->Enable(renderer->Capabilities().shadows && renderer->Settings().planesFollowCamera);
    const bool on = shadows->IsEnabled() && shadows->GetValue();
    for (const int id : {ID_SOFT_SHADOWS, ID_SHADOW_QUALITY})
        if (wxWindow* control = frame->FindWindow(id))
            control->Enable(on);
}

void SettingsPanel::ApplyShadowQuality(int index)
{
    auto* quality = dynamic_cast<wxChoice*>(frame->FindWindow(ID_SHADOW_QUALITY));
    if (!quality || quality->GetSelection() == index)
        return;
    quality->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, ID_SHADOW_QUALITY);
    event.SetEventObject(quality);
    event.SetInt(index);
    frame->GetEventHandler()->ProcessEvent(event);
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

void SettingsPanel::ApplyCropRange(const CropRange& crop)
{
    const CropRange valid = ValidCropRange(crop);
    for (int axis = 0; axis < 3; ++axis)
        for (int end = 0; end < 2; ++end)
            if (auto* slider =
                    dynamic_cast<wxSlider*>(frame->FindWindow(ID_CROP_FIRST + 2 * axis + end)))
                slider->SetValue(static_cast<int>(
                    std::lround(100.0f * (end == 0 ? valid.min[axis] : valid.max[axis]))));
    renderer->SetCropRange(valid);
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
    CropRange crop;
    for (int a = 0; a < 3; ++a)
    {
        crop.min[a] = static_cast<float>(sliders[2 * a]->GetValue()) / 100.0f;
        crop.max[a] = static_cast<float>(sliders[2 * a + 1]->GetValue()) / 100.0f;
    }
    renderer->SetCropRange(crop);
}

void SettingsPanel::OnResetCrop(wxCommandEvent&)
{
    ApplyCropRange(CropRange());
}

void SettingsPanel::ShowLightDirection()
{
    lightXText->SetValue(wxString::Format("%f", lightDirection.x));
    lightYText->SetValue(wxString::Format("%f", lightDirection.y));
    lightZText->SetValue(wxString::Format("%f", lightDirection.z));
}

void SettingsPanel::OnResetLight(wxCommandEvent&)
{
    lightDirection = Vector3(0.0f, 0.0f, 1.0f);
    ShowLightDirection();
    renderer->SetLightDirection(lightDirection);
}

void SettingsPanel::OnSetLight(wxCommandEvent&)
{
    const double x = ParseLightComponent(lightXText->GetLineText(0));
    const double y = ParseLightComponent(lightYText->GetLineText(0));
    const double z = ParseLightComponent(lightZText->GetLineText(0));
    const Vector3 v(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
    const float length = Length(v);
    if (length != 0.0f)
    {
        if (std::isfinite(length))
        {
            lightDirection = v / length;
        }
        else
        {
            // Components beyond single precision: normalise in double so the light keeps its
            // direction instead of turning into infinities or zeros. Scaled by the largest
            // component first, since squares of numbers above about 1e154 overflow even in
            // double.
            const double largest = std::max({std::fabs(x), std::fabs(y), std::fabs(z)});
            const double sx = x / largest, sy = y / largest, sz = z / largest;
            const double l = std::sqrt(sx * sx + sy * sy + sz * sz);
            lightDirection = Vector3(static_cast<float>(sx / l), static_cast<float>(sy / l),
                                     static_cast<float>(sz / l));
        }
        renderer->SetLightDirection(lightDirection);
    }
    ShowLightDirection();
}

void SettingsPanel::OnColorChanged(const ColorBox* box, const Color& color)
{
    if (box == backgroundColorBox)
        renderer->SetBackgroundColor(color);
    else if (box == cubeColorBox)
        renderer->SetCubeColor(color);
    else if (box == outlineColorBox)
        renderer->SetOutlineColor(color);
    else if (box == planeColorBox)
        renderer->SetPlaneColor(color);
    else if (box == lightColorBox)
        renderer->SetLightColor(color);
}

void SettingsPanel::ApplyCheckBox(int id, bool value)
{
    // High Precision stays unticked where the driver greys it out (no offscreen buffers).
    auto* box = dynamic_cast<wxCheckBox*>(frame->FindWindow(id));
    if (!box || box->GetValue() == value || (id == ID_HIGH_PRECISION && !box->IsEnabled()))
        return;
    box->SetValue(value);
    wxCommandEvent event(wxEVT_CHECKBOX, id);
    event.SetEventObject(box);
    event.SetInt(value ? 1 : 0);
    frame->GetEventHandler()->ProcessEvent(event);
}

void SettingsPanel::ApplyPlanes(int planes)
{
    auto* slider = dynamic_cast<wxSlider*>(frame->FindWindow(ID_PLANES));
    if (!slider)
        return;
    slider->SetValue(planes);
    renderer->SetNumberOfPlanes(planes);
}

void SettingsPanel::ApplyResolution(int index)
{
    auto* resolution = dynamic_cast<wxComboBox*>(frame->FindWindow(ID_RESOLUTION));
    if (!resolution || resolution->GetSelection() == index)
        return;
    resolution->SetSelection(index);
    wxCommandEvent event(wxEVT_COMBOBOX, ID_RESOLUTION);
    event.SetEventObject(resolution);
    event.SetInt(index);
    frame->GetEventHandler()->ProcessEvent(event);
}

void SettingsPanel::ApplyColor(ColorBox* box, const Color& color)
{
    box->SetColor(color);
    OnColorChanged(box, color);
}

void SettingsPanel::ApplyLightDirection(const Vector3& direction)
{
    lightDirection = direction;
    ShowLightDirection();
    renderer->SetLightDirection(lightDirection);
}

void SettingsPanel::ShowFirstDataSet()
{
    auto* useTexture = dynamic_cast<wxCheckBox*>(frame->FindWindow(ID_USE_TEXTURE));
    auto* planes = dynamic_cast<wxSlider*>(frame->FindWindow(ID_PLANES));
    if (!useTexture || !planes || useTexture->GetValue() || planes->GetValue() != 1)
        return;
    ApplyCheckBox(ID_USE_TEXTURE, true);
    ApplyPlanes(256);
}

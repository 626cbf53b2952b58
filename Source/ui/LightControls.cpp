// The light's switches, strengths and shininess in the settings box.
#include "LightControls.h"

#include <cmath>

#include <wx/checkbox.h>
#include <wx/stattext.h>

#include "ControlIds.h"
#include "ErrorMessage.h"
#include "HalcosaRenderer.h"

namespace
{

const struct
{
    const char* key;
    const char* label;
    const char* tooltip;
} FIELDS[LightControls::FIELD_COUNT] = {
    {"/Light/Ambient", "Ambient", "The grey added to every lit sample."},
    {"/Light/Diffuse", "Diffuse", "How strongly the light colours the surfaces that face it."},
    {"/Light/Specular", "Specular",
     "The strength of the light's highlights on surfaces (0 for none)."},
    {"/Light/Shininess", "Shininess", "How small and sharp the highlights are: higher is shinier."},
};

wxCheckBox* NewSwitch(wxWindow* parent, int id, const wxString& label, bool checked,
                      const wxString& tooltip)
{
    wxCheckBox* box = new wxCheckBox(parent, id, label, wxDefaultPosition, wxDefaultSize, 0,
                                     wxDefaultValidator, "check");
    box->SetValue(checked);
    box->SetToolTip(tooltip);
    return box;
}

}  // namespace

LightControls::LightControls(wxWindow* frame_, HalcosaRenderer* renderer_)
    : frame(frame_),
      renderer(renderer_)
{
    frame->Bind(wxEVT_CHECKBOX, &LightControls::OnFollowsView, this, ID_LIGHT_FOLLOWS_VIEW);
    frame->Bind(wxEVT_CHECKBOX, &LightControls::OnSmoothGradients, this, ID_SMOOTH_GRADIENTS);
    frame->Bind(wxEVT_TEXT, &LightControls::OnField, this, ID_LIGHT_FIELD_FIRST,
                ID_LIGHT_FIELD_LAST);
}

void LightControls::AddSwitches(wxSizer* grid)
{
    grid->Add(NewSwitch(frame, ID_LIGHT_FOLLOWS_VIEW, "Light Follows View",
                        renderer->GetLight().followsView,
                        "Takes the light direction in the view's coordinates (x right, y up, "
                        "z towards you), so that the side facing you stays lit as you turn."),
              0, 0, 0);
    grid->Add(NewSwitch(frame, ID_SMOOTH_GRADIENTS, "Smooth Gradients",
                        renderer->Settings().smoothGradients,
                        "Computes the surface directions over 3 x 3 x 3 samples, which calms the "
                        "grain of noisy data but takes longer to switch and to load."),
              0, 0, 0);
}

void LightControls::Build(wxSizer* sizer)
{
    const LightSettings& light = renderer->GetLight();
    const float values[FIELD_COUNT] = {light.ambient, light.diffuse, light.specular,
                                       light.shininess};
    wxFlexGridSizer* grid = new wxFlexGridSizer(FIELD_COUNT, 0, 4);
    for (int i = 0; i < FIELD_COUNT; ++i)
        grid->Add(new wxStaticText(frame, wxID_ANY, FIELDS[i].label), 0, wxALIGN_CENTER, 0);
    for (int i = 0; i < FIELD_COUNT; ++i)
    {
        fields[i] =
            new wxTextCtrl(frame, ID_LIGHT_FIELD_FIRST + i, wxEmptyString, wxDefaultPosition,
                           wxSize(56, -1), 0, wxDefaultValidator, FIELDS[i].label);
        ShowField(i, values[i]);
        fields[i]->SetToolTip(FIELDS[i].tooltip);
        grid->Add(fields[i], 0, 0, 0);
    }
    sizer->Add(grid, 0, wxALIGN_CENTER | wxTOP, 4);
}

void LightControls::ShowField(int field, double value)
{
    // ChangeValue: showing a value is no edit, so it sends no text event.
    fields[field]->ChangeValue(wxString::Format("%g", value));
}

LightSettings LightControls::FromControls() const
{
    LightSettings light = renderer->GetLight();
    auto* follows = dynamic_cast<wxCheckBox*>(frame->FindWindow(ID_LIGHT_FOLLOWS_VIEW));
    if (follows)
        light.followsView = follows->GetValue();
    float* const values[FIELD_COUNT] = {&light.ambient, &light.diffuse, &light.specular,
                                        &light.shininess};
    for (int i = 0; i < FIELD_COUNT; ++i)
    {
        double value = 0.0;
        // Clamped by the renderer (ClampLight).
        if (fields[i] && fields[i]->GetValue().ToDouble(&value) && std::isfinite(value))
            *values[i] = static_cast<float>(value);
    }
    return light;
}

void LightControls::Apply(const LightSettings& light, bool smoothGradients)
{
    const LightSettings clamped = ClampLight(light);
    if (auto* follows = dynamic_cast<wxCheckBox*>(frame->FindWindow(ID_LIGHT_FOLLOWS_VIEW)))
        follows->SetValue(clamped.followsView);
    if (auto* smooth = dynamic_cast<wxCheckBox*>(frame->FindWindow(ID_SMOOTH_GRADIENTS)))
        smooth->SetValue(smoothGradients);
    const float values[FIELD_COUNT] = {clamped.ambient, clamped.diffuse, clamped.specular,
                                       clamped.shininess};
    for (int i = 0; i < FIELD_COUNT; ++i)
        if (fields[i])
            ShowField(i, values[i]);
    LightSettings withDirection = clamped;
    withDirection.direction = renderer->GetLight().direction;
    renderer->SetLight(withDirection);
    if (!ShowStatus(renderer->SetSmoothGradients(smoothGradients)))
        if (auto* smooth = dynamic_cast<wxCheckBox*>(frame->FindWindow(ID_SMOOTH_GRADIENTS)))
            smooth->SetValue(renderer->Settings().smoothGradients);
}

void LightControls::OnFollowsView(wxCommandEvent&)
{
    renderer->SetLight(FromControls());
}

void LightControls::OnSmoothGradients(wxCommandEvent& event)
{
    // A failure has been reported: the box shows what the view still uses.
    if (!ShowStatus(renderer->SetSmoothGradients(event.IsChecked())))
        if (auto* box = dynamic_cast<wxCheckBox*>(event.GetEventObject()))
            box->SetValue(renderer->Settings().smoothGradients);
}

void LightControls::OnField(wxCommandEvent&)
{
    renderer->SetLight(FromControls());
}

void LightControls::Restore(wxConfigBase& config)
{
    if (!fields[AMBIENT])
        return;
    for (int i = 0; i < FIELD_COUNT; ++i)
    {
        wxString text;
        double value = 0.0;
        if (config.Read(FIELDS[i].key, &text) && text.ToCDouble(&value) && std::isfinite(value))
            ShowField(i, value);
    }
    renderer->SetLight(FromControls());
    // Out-of-range values show as the renderer took them.
    const LightSettings& light = renderer->GetLight();
    const float values[FIELD_COUNT] = {light.ambient, light.diffuse, light.specular,
                                       light.shininess};
    for (int i = 0; i < FIELD_COUNT; ++i)
        ShowField(i, values[i]);
}

void LightControls::Store(wxConfigBase& config) const
{
    for (int i = 0; i < FIELD_COUNT; ++i)
        if (fields[i])
        {
            double value = 0.0;
            if (fields[i]->GetValue().ToDouble(&value) && std::isfinite(value))
                config.Write(FIELDS[i].key, wxString::FromCDouble(value));
        }
}

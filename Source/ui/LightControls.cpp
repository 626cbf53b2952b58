// The light's switches, strengths and shininess in the settings box.
#include "LightControls.h"

#include <wx/checkbox.h>
#include <wx/stattext.h>

#include "ControlIds.h"
#include "HalcosaRenderer.h"

namespace
{

const struct
{
    const char* label;
    double max;
    double step;
    const char* tooltip;
} FIELDS[LightControls::FIELD_COUNT] = {
    {"Ambient", MAX_LIGHT_STRENGTH, 0.05, "The grey added to every lit sample."},
    {"Diffuse", MAX_LIGHT_STRENGTH, 0.05,
     "How strongly the light colours the surfaces that face it."},
    {"Specular", MAX_LIGHT_STRENGTH, 0.05,
     "The strength of the light's highlights on surfaces (0 for none)."},
    {"Shininess", MAX_SHININESS, 1.0, "How small and sharp the highlights are: higher is shinier."},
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
    frame->Bind(wxEVT_SPINCTRLDOUBLE, &LightControls::OnField, this, ID_LIGHT_FIELD_FIRST,
                ID_LIGHT_FIELD_LAST);
}

void LightControls::Build(wxSizer* sizer)
{
    const LightSettings& light = renderer->GetLight();
    wxBoxSizer* switches = new wxBoxSizer(wxHORIZONTAL);
    switches->Add(NewSwitch(frame, ID_LIGHT_FOLLOWS_VIEW, "Light Follows View", light.followsView,
                            "Give the light direction in the view's coordinates (x right, y up, "
                            "z towards you), so the side facing you stays lit as you turn."),
                  0, wxRIGHT, 8);
    switches->Add(NewSwitch(frame, ID_SMOOTH_GRADIENTS, "Smooth Gradients",
                            renderer->IsSmoothGradients(),
                            "Compute the surface directions over 3 x 3 x 3 samples, which calms "
                            "the grain of noisy data. Slower to switch and to load."),
                  0, 0, 0);
    sizer->Add(switches, 0, wxALIGN_CENTER | wxTOP, 4);

    const float values[FIELD_COUNT] = {light.ambient, light.diffuse, light.specular,
                                       light.shininess};
    wxFlexGridSizer* grid = new wxFlexGridSizer(4, 2, 4);
    for (int i = 0; i < FIELD_COUNT; ++i)
    {
        grid->Add(new wxStaticText(frame, wxID_ANY, FIELDS[i].label), 0,
                  wxALIGN_CENTER_VERTICAL | wxLEFT, i % 2 ? 8 : 0);
        fields[i] = new wxSpinCtrlDouble(frame, ID_LIGHT_FIELD_FIRST + i, wxEmptyString,
                                         wxDefaultPosition, wxSize(90, -1), wxSP_ARROW_KEYS,
                                         i == SHININESS ? MIN_SHININESS : 0.0, FIELDS[i].max,
                                         values[i], FIELDS[i].step, FIELDS[i].label);
        fields[i]->SetDigits(2);
        fields[i]->SetToolTip(FIELDS[i].tooltip);
        grid->Add(fields[i], 0, 0, 0);
    }
    sizer->Add(grid, 0, wxALIGN_CENTER | wxTOP, 4);
}

LightSettings LightControls::FromControls() const
{
    LightSettings light = renderer->GetLight();
    auto* follows = dynamic_cast<wxCheckBox*>(frame->FindWindow(ID_LIGHT_FOLLOWS_VIEW));
    if (follows)
        light.followsView = follows->GetValue();
    if (fields[AMBIENT])
    {
        light.ambient = static_cast<float>(fields[AMBIENT]->GetValue());
        light.diffuse = static_cast<float>(fields[DIFFUSE]->GetValue());
        light.specular = static_cast<float>(fields[SPECULAR]->GetValue());
        light.shininess = static_cast<float>(fields[SHININESS]->GetValue());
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
            fields[i]->SetValue(values[i]);
    LightSettings withDirection = clamped;
    withDirection.direction = renderer->GetLight().direction;
    renderer->SetLight(withDirection);
    if (!renderer->SetSmoothGradients(smoothGradients))
        if (auto* smooth = dynamic_cast<wxCheckBox*>(frame->FindWindow(ID_SMOOTH_GRADIENTS)))
            smooth->SetValue(renderer->IsSmoothGradients());
}

void LightControls::OnFollowsView(wxCommandEvent&)
{
    renderer->SetLight(FromControls());
}

void LightControls::OnSmoothGradients(wxCommandEvent& event)
{
    // A failure has been reported: the box shows what the view still uses.
    if (!renderer->SetSmoothGradients(event.IsChecked()))
        if (auto* box = dynamic_cast<wxCheckBox*>(event.GetEventObject()))
            box->SetValue(renderer->IsSmoothGradients());
}

void LightControls::OnField(wxSpinDoubleEvent&)
{
    renderer->SetLight(FromControls());
}

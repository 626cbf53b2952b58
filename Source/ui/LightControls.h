// The light's controls of the settings box beyond its direction: "Light Follows View",
// "Smooth Gradients", and the ambient, diffuse and specular strengths with the shininess.
#pragma once

#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/window.h>

#include "Lighting.h"

class HalcosaRenderer;

// The controls are children of the frame, their events bound on it (as the settings box's own).
// Each change goes to the renderer at once; the direction stays the settings box's.
class LightControls
{
public:
    // The fields in the order of their ids from ID_LIGHT_FIELD_FIRST.
    enum Field
    {
        AMBIENT,
        DIFFUSE,
        SPECULAR,
        SHININESS,
        FIELD_COUNT
    };

    LightControls(wxWindow* frame, HalcosaRenderer* renderer);
    LightControls(const LightControls&) = delete;
    LightControls& operator=(const LightControls&) = delete;

    // Adds the two switches and the four fields, set to the renderer's light.
    void Build(wxSizer* sizer);
    wxSpinCtrlDouble* GetField(Field field) const { return fields[field]; }
    // Shows the light's values (and the smoothing) and hands them to the renderer, as the user
    // would set them.
    void Apply(const LightSettings& light, bool smoothGradients);

private:
    void OnFollowsView(wxCommandEvent& event);
    void OnSmoothGradients(wxCommandEvent& event);
    void OnField(wxSpinDoubleEvent& event);
    // The renderer's light with the fields' and the switch's values.
    LightSettings FromControls() const;

    wxWindow* frame;
    HalcosaRenderer* renderer;
    wxSpinCtrlDouble* fields[FIELD_COUNT] = {};
};

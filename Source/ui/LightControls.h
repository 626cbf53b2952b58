// The light's controls of the settings box beyond its direction: "Light Follows View",
// "Smooth Gradients", and the ambient, diffuse and specular strengths with the shininess.
#pragma once

#include <wx/config.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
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

    // Adds the two switches to the grid of the settings box's switches, and the four fields,
    // labelled above, in a row under the light's direction; all set to the renderer's light.
    void AddSwitches(wxSizer* grid);
    void Build(wxSizer* sizer);
    // A field's text is taken as it is typed, once it is a finite number, brought into the
    // field's range; anything else leaves the light as it is.
    wxTextCtrl* GetField(Field field) const { return fields[field]; }
    // Shows the light's values (and the smoothing) and hands them to the renderer, as the user
    // would set them.
    void Apply(const LightSettings& light, bool smoothGradients);

    // The strengths and the shininess as remembered settings (the switches are remembered with
    // the settings box's check boxes). A stored value that is missing or not a number keeps the
    // field as it is; one out of range is brought into it.
    void Restore(wxConfigBase& config);
    void Store(wxConfigBase& config) const;

private:
    void OnFollowsView(wxCommandEvent& event);
    void OnSmoothGradients(wxCommandEvent& event);
    void OnField(wxCommandEvent& event);
    void ShowField(int field, double value);
    // The renderer's light with the fields' and the switch's values.
    LightSettings FromControls() const;

    wxWindow* frame;
    HalcosaRenderer* renderer;
    wxTextCtrl* fields[FIELD_COUNT] = {};
};

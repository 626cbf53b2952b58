// The light's fields of the settings box beyond its direction: the ambient, diffuse and
// specular strengths and the shininess, made from their rows of the settings table.
#pragma once

#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "Lighting.h"

// The fields are children of the frame; their text events go to the settings box, which owns
// these controls (SettingsPanel::OnLightField).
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

    explicit LightControls(wxWindow* frame);
    LightControls(const LightControls&) = delete;
    LightControls& operator=(const LightControls&) = delete;

    // Adds the four fields, labelled above, in a row under the light's direction, showing
    // `light`.
    void Build(wxSizer* sizer, const LightSettings& light);
    // A field's text is taken as it is typed, once it is a finite number, brought into the
    // field's range; anything else leaves the light as it is.
    wxTextCtrl* GetField(Field field) const { return fields[field]; }
    // Shows the light's strengths and shininess (no text events).
    void Show(const LightSettings& light);
    // `light` with the fields' values where their text is a finite number (not yet in range).
    LightSettings FromFields(LightSettings light) const;

private:
    wxWindow* frame;
    wxTextCtrl* fields[FIELD_COUNT] = {};
};
